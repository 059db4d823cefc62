/*
 * BioPelorin: fingerprint sensor access, minutiae extraction, matching and
 * enrolment behind a flat C interface.
 *
 * Every buffer belongs to the caller; the library never keeps a caller's
 * pointer after a call returns. Images are 352 x 288 bytes of 8-bit grey,
 * row after row (101,376 bytes). A feature record is 9456 bytes: a 9052-byte
 * template followed by the 404-byte template of the same finger.
 *
 * The library keeps process-wide state (the open sensor, exposure control,
 * security levels, algorithm tables) and has no threads: call it from one
 * thread at a time. Nothing is thrown across this interface; results are
 * integers (-1 invalid input or transfer failure, 0 no result, positive
 * success or score).
 */
#ifndef BIOPELORIN_H
#define BIOPELORIN_H

#if defined(_WIN32)
#  define BIOPELORIN_API __declspec(dllexport)
#else
#  define BIOPELORIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Geometry */
BIOPELORIN_API short GetImgWidth(void);   /* 352 */
BIOPELORIN_API short GetImgHeight(void);  /* 288 */
BIOPELORIN_API int GetImgSize(void);      /* 101376 */
BIOPELORIN_API short GetFeatSize(void);   /* 9456 */

/* Sensor. OpenPelorinDevice, any number of GetPelorinImage, then
 * ClosePelorinDevice. GetDeviceStatus and IsOperatingUsbMode open and close
 * the sensor themselves (closing it if the host had it open). The sensor is
 * the first device object Pl2Usb-0 .. Pl2Usb-119 that answers; where those
 * live on each platform is told in the library's README. */
BIOPELORIN_API int OpenPelorinDevice(void);
BIOPELORIN_API int ClosePelorinDevice(void);
BIOPELORIN_API int GetDeviceStatus(void);
BIOPELORIN_API int IsOperatingUsbMode(void);
/* One shared entry under two names; no device access, returns 0. */
BIOPELORIN_API short IsOperatingClockMode(void);
BIOPELORIN_API short IsOperatingELVoltageMode(void);
/* image: 101,376 bytes, not null. Result -1 transfer failure (image left
 * unchanged), 0 no finger or no usable image, 1 finger present and exposure
 * adjusted (call again), 2 accepted, 3 accepted at a very low exposure. For
 * 0 to 3 the image holds the frame as captured; an accepted image is also
 * written to CaptureImage.raw in $PELORIN_CAPTURE_DIR (else the current
 * folder). */
BIOPELORIN_API int GetPelorinImage(unsigned char *image);

/* Version text: three lines separated by line feeds; valid until the next call. */
BIOPELORIN_API const char *GetSDKVersion(void);

/* Extraction */
BIOPELORIN_API int AlgoInit(void);
/* image: 101,376 bytes in; feature: 9456 bytes out. */
BIOPELORIN_API int ExtractFt(const unsigned char *image, unsigned char *feature);

/* Comparison */
BIOPELORIN_API int CompareFt404vs404(const unsigned char *a404, const unsigned char *b404);
BIOPELORIN_API int CompareFt404vs9052(const unsigned char *a404, const unsigned char *b9052);
BIOPELORIN_API int CompareFt9052vs9052(const unsigned char *a9052, const unsigned char *b9052);

/* Security levels 1 to 7 */
BIOPELORIN_API int PutSecurityLevel9052vs9052(short level);
BIOPELORIN_API int PutSecurityLevel404vs9052(short level);
BIOPELORIN_API int PutSecurityLevel404vs404(short level);
BIOPELORIN_API int GetSecurityLevel9052vs9052(void);
BIOPELORIN_API int GetSecurityLevel404vs9052(void);
BIOPELORIN_API int GetSecurityLevel404vs404(void);

/* Enrolment.
 * Enroll_SingleTemplate: three images in; three 9456-byte records out (one a
 * capture) and one fused 9456-byte record out.
 * Enroll_MultiTemplate: three stored 9456-byte records and three images in;
 * two chosen 9456-byte records out. */
BIOPELORIN_API int Enroll_SingleTemplate(const unsigned char *image1, const unsigned char *image2,
                                         const unsigned char *image3, unsigned char *feature1,
                                         unsigned char *feature2, unsigned char *feature3,
                                         unsigned char *fused);
BIOPELORIN_API int Enroll_MultiTemplate(const unsigned char *stored1, const unsigned char *stored2,
                                        const unsigned char *stored3, const unsigned char *image1,
                                        const unsigned char *image2, const unsigned char *image3,
                                        unsigned char *chosen1, unsigned char *chosen2);

#ifdef __cplusplus
}
#endif

#endif /* BIOPELORIN_H */
