// The library's exported entries for geometry, version and the sensor. Each
// one turns any escaping exception into a result code.
#include <cstdio>

#include "biopelorin.h"
#include "exposure.h"
#include "sensor.h"

namespace {

constexpr const char *kBuildDate = "041115";
constexpr const char *kAlgorithmText = "Algorithm SDK 3.0, Date : 041115";
constexpr short kFeatureSize = 9052 + 404;

// Runs f and returns its result; any exception leaving f is caught and onError is returned
// instead, so no exception crosses an extern "C" entry.
template <typename F>
int guarded(int onError, F &&f) noexcept
{
    try {
        return f();
    } catch (...) {
        return onError;
    }
}

} // namespace

extern "C" {

short GetImgWidth(void) { return pelorin::kImageWidth; }
short GetImgHeight(void) { return pelorin::kImageHeight; }
int GetImgSize(void) { return pelorin::kImageSize; }
short GetFeatSize(void) { return kFeatureSize; }

// Each device entry answers 0 when an exception escapes, the same value as a failed open, close or
// query.
int OpenPelorinDevice(void) { return guarded(0, [] { return pelorin::openSensor(); }); }
int ClosePelorinDevice(void) { return guarded(0, [] { return pelorin::closeSensor(); }); }
int GetDeviceStatus(void) { return guarded(0, [] { return pelorin::sensorStatus(); }); }
int IsOperatingUsbMode(void) { return guarded(0, [] { return pelorin::busSpeedMode(); }); }

// One entry answers both names; it touches no device.
short IsOperatingClockMode(void) { return 0; }
// A GNU symbol alias shares the body above, so both exported names always return 0.
short IsOperatingELVoltageMode(void) __attribute__((alias("IsOperatingClockMode")));

int GetPelorinImage(unsigned char *image)
{
    // A null buffer fails at once with -1, before any frame is requested from the sensor.
    if (!image)
        return pelorin::kCaptureFailed;
    return guarded(pelorin::kCaptureFailed,
                   [&] { return pelorin::captureImage(image, pelorin::captureFilePath()); });
}

const char *GetSDKVersion(void)
{
    // The lines are rebuilt in static buffers on every call, so the returned pointer outlives the
    // call, but each call rewrites its text.
    static char captureLine[1024];
    static char algorithmLine[1024];
    static char version[1024];
    std::snprintf(captureLine, sizeof captureLine, "Cap ver:%s", kBuildDate);
    std::snprintf(algorithmLine, sizeof algorithmLine, "Algo ver:%s", kAlgorithmText);
    std::snprintf(version, sizeof version, "DLL ver:%s\n%s\n%s", kBuildDate, captureLine,
                  algorithmLine);
    return version;
}

} // extern "C"
