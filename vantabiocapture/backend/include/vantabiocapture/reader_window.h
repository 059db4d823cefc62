/*
 * The image panel as a reader back end sees it. Where the Windows back ends
 * take a window handle, the ones loaded by this program take a pointer to
 * this structure: the back end calls `show` with a grey image (8 bits a
 * pixel, row after row, no padding) whenever it has one to display, on the
 * thread that called it and before that call returns. The program owns the
 * structure and keeps it alive while the back end is loaded.
 */
#ifndef VANTABIOCAPTURE_READER_WINDOW_H
#define VANTABIOCAPTURE_READER_WINDOW_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ReaderWindow {
    void *context;
    void (*show)(void *context, const unsigned char *pixels, int width, int height);
} ReaderWindow;

#ifdef __cplusplus
}
#endif

#endif
