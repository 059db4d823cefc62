/*
 * The Suprema reader library: the functions the program looks up in it by
 * these names (dlsym). The library keeps its own state (one reader, the last
 * captured image); the program calls it from one thread.
 */
#ifndef VANTABIOCAPTURE_SFR300_API_H
#define VANTABIOCAPTURE_SFR300_API_H

#include "vantabiocapture/reader_window.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Non-zero when the reader is ready. */
int SF_Initialize(void);
/* Forgets the last capture. */
void SF_Clear(void);
/* Captures one finger: 0 on failure. */
short SF_Capture(void);
/* Enrols the last capture into a 384-byte template; *result gets the
 * library's detail code; `reserved` is 0. Above 1: failure. */
short SF_Enroll(unsigned char *templ384, int *result, int reserved);
/* Draws the last capture into the window's rectangle. */
int SF_Draw(ReaderWindow *window, int left, int top, int right, int bottom, int reserved);
/* Quality of the last enrolment, in percent. */
int SF_GetEnrollQuality(void);

#ifdef __cplusplus
}
#endif

#endif
