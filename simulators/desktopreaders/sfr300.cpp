// The Suprema reader library, played by the BioPelorin sensor and library.
// SF_Enroll gives the 384-byte form of the captured finger's minutiae; the
// enrolment quality is the share of 40 minutiae found (at most 100 %).
#include "capture.h"

#include "vantabiocapture/sfr300_api.h"

#include "biopelorin.h"

#include <algorithm>
#include <cstring>

namespace {

using standin::Bytes;

// Detail codes of SF_Enroll (its `result`).
enum Detail { kEnrolled = 0, kNoCapture = 1, kTooFewMinutiae = 2, kBadArgument = 3 };
constexpr short kEnrollSuccess = 1;
constexpr short kEnrollFailure = 2;
constexpr int kMinutiaeForFullQuality = 40;

struct Reader {
    Bytes image;   // the last capture, empty when there is none
    int quality = 0;
};

Reader &reader()
{
    static Reader r;
    return r;
}

} // namespace

READER_EXPORT int SF_Initialize(void)
{
    AlgoInit();
    return GetDeviceStatus();
}

READER_EXPORT void SF_Clear(void)
{
    reader().image.clear();
    reader().quality = 0;
}

READER_EXPORT short SF_Capture(void)
{
    Bytes image;
    if (standin::captureFinger(nullptr, image, standin::captureTimeout()) != standin::Capture::Accepted)
        return 0;
    reader().image = std::move(image);
    return 1;
}

READER_EXPORT short SF_Enroll(unsigned char *templ384, int *result, int)
{
    int detail = kEnrolled;
    short r = kEnrollSuccess;
    Bytes feature;
    if (!templ384) {
        detail = kBadArgument;
    } else if (reader().image.empty()) {
        detail = kNoCapture;
    } else if (!standin::extract(reader().image, feature)) {
        detail = kTooFewMinutiae;
    }
    if (detail != kEnrolled) {
        r = kEnrollFailure;
        reader().quality = 0;
    } else {
        Bytes t = standin::form384(feature);
        std::memcpy(templ384, t.data(), t.size());
        reader().quality = std::min(100, standin::minutiaCount(feature) * 100 / kMinutiaeForFullQuality);
    }
    if (result)
        *result = detail;
    return r;
}

READER_EXPORT int SF_Draw(ReaderWindow *window, int, int, int, int, int)
{
    if (!window || !window->show || reader().image.empty())
        return 0;
    window->show(window->context, reader().image.data(), standin::kWidth, standin::kHeight);
    return 1;
}

READER_EXPORT int SF_GetEnrollQuality(void)
{
    return reader().quality;
}
