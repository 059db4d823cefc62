// Process-wide state of the library: one instance, used from one thread at a
// time, as the C interface promises.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "device.h"
#include "exposure.h"

namespace pelorin {

struct SecurityState {
    int level9052 = 4;
    int level404 = 4;
    int threshold9052 = 2805;
    int threshold404 = 2989;
};

// Window of a frame request: column and row origin, width and height.
struct FrameWindow {
    int column = 0;
    int row = 0;
    int width = 0;
    int height = 0;
};

struct DeviceState {
    std::unique_ptr<DeviceLink> handle;   // open sensor; null when closed
    std::int32_t busSpeed = 0;            // 1 USB 2.0, 0 USB 1.1; set at open, cleared at close
    FrameWindow window;                   // set at open
};

struct LibraryState {
    SecurityState security;
    DeviceState device;
    ExposureState exposure;
    bool algorithmReady = false;   // AlgoInit has built the tables
};

LibraryState &state();

} // namespace pelorin
