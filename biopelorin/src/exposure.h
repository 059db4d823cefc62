// Finger detection and automatic exposure: a pure unit that judges one
// 352 x 288 image and moves the exposure state. No device access.
#pragma once

#include "geometry.h"

#include <array>
#include <cstdint>

namespace pelorin {


inline constexpr int kExposureSteps = 31;
inline constexpr int kExposureStart = 15;
inline constexpr int kExposureTop = kExposureSteps - 1;
using ExposureTable = std::array<std::uint8_t, kExposureSteps>;

inline constexpr ExposureTable kExposureUsb11 = {
    0, 2, 4, 6, 7, 9, 10, 12, 14, 16, 20, 22, 26, 28, 30, 35,
    38, 42, 45, 52, 59, 67, 75, 89, 100, 119, 146, 172, 197, 210, 255};
inline constexpr ExposureTable kExposureUsb20 = {
    0, 4, 8, 12, 16, 20, 22, 26, 29, 34, 38, 41, 46, 51, 56, 62,
    68, 74, 78, 87, 94, 103, 112, 123, 136, 150, 164, 184, 201, 226, 255};

// Pixels above this grey level are bright (lit by a finger).
inline constexpr int kBrightLevel = 10;
// More bright pixels than this mean a finger is present.
inline constexpr int kFingerPixels = 4000;
// More bright pixels than this make an image acceptable.
inline constexpr int kAcceptPixels = 15000;
// Largest change of the bright count between frames for a stable finger.
inline constexpr int kStableChange = 3000;
inline constexpr int kTargetLow = 80;
inline constexpr int kTargetHigh = 100;
// Adjusting frames before the exposure moves, before giving up, and before
// a very bright finger is taken at a low index.
inline constexpr int kSettleFrames = 2;
inline constexpr int kGiveUpFrames = 25;
inline constexpr int kLowIndexFrames = 6;
inline constexpr int kLowIndex = 3;

// Change of the exposure index for a mean bright level m (0 to 255).
int exposureStep(int mean);

struct ExposureState {
    ExposureTable table{};               // copy of the table chosen at open
    std::int32_t index = 0;              // 0 to 30
    std::int32_t exposureByte = 0;       // low byte sent with every frame request
    std::int32_t adjustingFrames = 0;    // consecutive frames that gave result 1
    std::int32_t previousBright = 0;     // bright count of the last frame with a finger
    std::array<std::int32_t, 256> histogram{};

    // Back to the starting index with no adjusting frames counted.
    void restart();
    // Fresh state for a newly opened sensor with the given table.
    void reset(const ExposureTable &t);
};

enum CaptureResult : int {
    kCaptureFailed = -1,
    kNoFinger = 0,      // also: gave up after too many adjusting frames
    kAdjusting = 1,     // finger present, exposure moved, call again
    kAccepted = 2,      // brightness in range and stable
    kAcceptedLow = 3,   // taken at a very low exposure index
};

// Judges one image (kImageSize bytes) and updates the state. Returns
// kNoFinger, kAdjusting, kAccepted or kAcceptedLow.
int judgeFrame(ExposureState &s, const std::uint8_t *image);

} // namespace pelorin
