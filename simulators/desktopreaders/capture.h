// What both stand-in reader back ends share: capturing one finger from the
// BioPelorin sensor while showing the live frames, extracting its minutiae,
// and the template forms each module family gets.
#pragma once

#include "vantabiocapture/reader_window.h"

#include <chrono>
#include <cstdint>
#include <vector>

#define READER_EXPORT extern "C" __attribute__((visibility("default")))

namespace standin {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kWidth = 352;
inline constexpr int kHeight = 288;
inline constexpr int kImageSize = kWidth * kHeight;
inline constexpr int kFeatureSize = 9456;
inline constexpr int kShortTemplateOffset = 9052;

enum class Capture { Accepted, NoReader, NoFinger, TransferFailed };

// How long a capture waits for a finger: $READER_CAPTURE_TIMEOUT_MS, else 10 s.
std::chrono::milliseconds captureTimeout();

// Opens the sensor when it is not open, takes frames until one is accepted,
// showing each in `window` (may be null), and leaves the sensor as it was.
// `image` gets the accepted frame (kImageSize bytes).
Capture captureFinger(ReaderWindow *window, Bytes &image, std::chrono::milliseconds timeout, bool keepOpen = false);

// The 9456-byte feature record of an image, or nothing when too few minutiae
// are found.
bool extract(const Bytes &image, Bytes &feature);

// Template forms, from the library's 404-byte template (a 32-bit count and
// 100 minutia words):
//   404 bytes: as it is (module family 7);
//   400 bytes: the count and the first 99 words (module family 5; extraction
//              never finds more than 99, so nothing is lost);
//   384 bytes: the count, capped at 95, and the first 95 words (Suprema).
Bytes shortTemplate(const Bytes &feature);
Bytes form400(const Bytes &feature);
Bytes form384(const Bytes &feature);
int minutiaCount(const Bytes &feature);

} // namespace standin
