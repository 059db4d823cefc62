// The Kelvane reader server, played by the BioPelorin sensor and library.
// A capture record (FIR) is "QFIR" followed by the 9456-byte feature record
// of the captured finger; an export converts it into one template of the
// module family's form, as finger 1, sample 0.
#include "capture.h"

#include "vantabiocapture/quillbsp_api.h"

#include "biopelorin.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using standin::Bytes;

// Error codes of this server (ErrorCode, and the results of its calls).
enum Error {
    kNone = 0,
    kNoReader = 1,         // no sensor answers
    kDeviceNotOpen = 2,    // Capture without Open
    kNoFinger = 3,         // no finger accepted in time
    kTransferFailed = 4,   // the sensor stopped answering
    kTooFewMinutiae = 5,   // the image holds no usable finger
    kBadRecord = 6,        // Export of something that is not a capture record
    kUnknownFamily = 7,    // Export for a module family it does not convert to
    kBadArgument = 8,
};

constexpr int kFingerId = 1;
const char kTag[4] = {'Q', 'F', 'I', 'R'};

int copyOut(const Bytes &data, unsigned char *buffer, int size)
{
    if (buffer && size > 0)
        std::memcpy(buffer, data.data(), std::min<std::size_t>(data.size(), static_cast<std::size_t>(size)));
    return static_cast<int>(data.size());
}

} // namespace

struct QuillBSP {
    ReaderWindow *window = nullptr;
    int windowStyle = 0;
    bool open = false;
    int openError = kDeviceNotOpen;   // why a capture cannot run now
    Bytes fir;
    int captureError = kNone;
    int error = kNone;
    Bytes templ;
};

READER_EXPORT QuillBSP *QuillBSP_Create(void)
{
    return new (std::nothrow) QuillBSP;
}

READER_EXPORT void QuillBSP_Destroy(QuillBSP *s)
{
    if (s && s->open)
        ClosePelorinDevice();
    delete s;
}

READER_EXPORT void QuillBSP_SetWindowStyle(QuillBSP *s, int style)
{
    if (s)
        s->windowStyle = style;
}

READER_EXPORT void QuillBSP_SetFingerWnd(QuillBSP *s, ReaderWindow *window)
{
    if (s)
        s->window = window;
}

// The options the program clears concern the vendor's own dialogs; this
// server shows none.
READER_EXPORT void QuillBSP_SetWindowOption(QuillBSP *, int, int) {}

READER_EXPORT int QuillBSP_Open(QuillBSP *s, int)
{
    if (!s)
        return kBadArgument;
    s->open = OpenPelorinDevice() == 1;
    s->openError = s->open ? kNone : kNoReader;
    return s->openError;
}

READER_EXPORT int QuillBSP_Close(QuillBSP *s, int)
{
    if (!s)
        return kBadArgument;
    if (s->open)
        ClosePelorinDevice();
    s->open = false;
    s->openError = kDeviceNotOpen;
    return kNone;
}

READER_EXPORT int QuillBSP_Capture(QuillBSP *s)
{
    if (!s)
        return kBadArgument;
    s->fir.clear();
    if (!s->open)
        return s->captureError = s->openError;
    Bytes image, feature;
    switch (standin::captureFinger(s->window, image, standin::captureTimeout(), true)) {
    case standin::Capture::Accepted: break;
    case standin::Capture::NoReader: return s->captureError = kNoReader;
    case standin::Capture::NoFinger: return s->captureError = kNoFinger;
    case standin::Capture::TransferFailed: return s->captureError = kTransferFailed;
    }
    if (!standin::extract(image, feature))
        return s->captureError = kTooFewMinutiae;
    s->fir.assign(kTag, kTag + 4);
    s->fir.insert(s->fir.end(), feature.begin(), feature.end());
    return s->captureError = kNone;
}

READER_EXPORT int QuillBSP_GetFIR(QuillBSP *s, unsigned char *buffer, int size)
{
    return s ? copyOut(s->fir, buffer, size) : 0;
}

READER_EXPORT int QuillBSP_Export(QuillBSP *s, const unsigned char *fir, int length, int family)
{
    if (!s)
        return kBadArgument;
    s->templ.clear();
    if (!fir || length != 4 + standin::kFeatureSize || std::memcmp(fir, kTag, 4) != 0)
        return s->error = (s->captureError != kNone ? s->captureError : kBadRecord);
    Bytes feature(fir + 4, fir + length);
    if (family == 7)
        s->templ = standin::shortTemplate(feature);
    else if (family == 5)
        s->templ = standin::form400(feature);
    else
        return s->error = kUnknownFamily;
    return s->error = kNone;
}

READER_EXPORT int QuillBSP_GetErrorCode(QuillBSP *s)
{
    return s ? s->error : kBadArgument;
}

READER_EXPORT int QuillBSP_GetTotalFingerCount(QuillBSP *s)
{
    return s && !s->templ.empty() ? 1 : 0;
}

READER_EXPORT int QuillBSP_GetSampleNumber(QuillBSP *s)
{
    return s && !s->templ.empty() ? 1 : 0;
}

READER_EXPORT int QuillBSP_GetFingerID(QuillBSP *s, int index)
{
    return s && !s->templ.empty() && index == 0 ? kFingerId : 0;
}

READER_EXPORT int QuillBSP_GetFPSampleDataSize(QuillBSP *s, int finger, int sample)
{
    return s && finger == kFingerId && sample == 0 ? static_cast<int>(s->templ.size()) : 0;
}

READER_EXPORT int QuillBSP_GetFPData(QuillBSP *s, int finger, int sample, unsigned char *buffer, int size)
{
    if (!s || finger != kFingerId || sample != 0)
        return 0;
    return copyOut(s->templ, buffer, size);
}
