/*
 * The Kelvane reader server as a shared library: the functions the program
 * looks up in it by these names (dlsym). One server object holds the four
 * parts the program uses (device, extraction, matching, fingerprint data);
 * each function below is one property or method of one of them.
 *
 * Buffers belong to the caller. A function that fills a buffer takes its
 * size and returns the full length of the data, copying no more than the
 * size; pass a null buffer to ask for the length.
 */
#ifndef VANTABIOCAPTURE_QUILLBSP_API_H
#define VANTABIOCAPTURE_QUILLBSP_API_H

#include "vantabiocapture/reader_window.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QuillBSP QuillBSP;

/* The server, or null when it cannot be created. */
QuillBSP *QuillBSP_Create(void);
void QuillBSP_Destroy(QuillBSP *server);

/* Extraction: WindowStyle, FingerWnd (window may be null: no live image),
 * WindowOption(option) = value, Capture, FIR. */
void QuillBSP_SetWindowStyle(QuillBSP *server, int style);
void QuillBSP_SetFingerWnd(QuillBSP *server, ReaderWindow *window);
void QuillBSP_SetWindowOption(QuillBSP *server, int option, int value);
int QuillBSP_Capture(QuillBSP *server);
int QuillBSP_GetFIR(QuillBSP *server, unsigned char *buffer, int size);

/* Device: Open and Close with a device ID (255: the attached reader). */
int QuillBSP_Open(QuillBSP *server, int deviceId);
int QuillBSP_Close(QuillBSP *server, int deviceId);

/* FPData: Export of a capture record for a module family, then ErrorCode
 * (0 when the export worked), TotalFingerCount, SampleNumber, FingerID at an
 * index, and the template of (finger ID, sample) with its size. */
int QuillBSP_Export(QuillBSP *server, const unsigned char *fir, int firLength, int moduleFamily);
int QuillBSP_GetErrorCode(QuillBSP *server);
int QuillBSP_GetTotalFingerCount(QuillBSP *server);
int QuillBSP_GetSampleNumber(QuillBSP *server);
int QuillBSP_GetFingerID(QuillBSP *server, int index);
int QuillBSP_GetFPSampleDataSize(QuillBSP *server, int fingerId, int sample);
int QuillBSP_GetFPData(QuillBSP *server, int fingerId, int sample, unsigned char *buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
