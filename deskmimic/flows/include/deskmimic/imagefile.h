// Images received with "Send Image" as the program keeps them: an 8-bit
// grey bitmap in the working folder, grey levels inverted, which the window
// then loads and draws. The Manage window first re-frames a small image
// around the finger.
#pragma once

#include "deskmimic/replies.h"
#include "suite/pgm.h"

#include <string>

namespace deskmimic {

inline constexpr const char *kMainImageFile = "captureI.bmp";
// "capture1.bmp" to "capture3.bmp" for capture 0 to 2.
std::string captureImageFile(int capture);

// The received image as it is drawn: rows as received, levels 255 - v.
suite::GreyImage invertedImage(const ModuleImage &image);

// A small image cut to the finger and scaled back to its own size: the
// frame starts 8 pixels before the first row and the first column holding a
// level above 50 (not before 0) and spans up to 128 rows and 156 columns.
ModuleImage reframeSmall(const ModuleImage &image);

// Writes the inverted image whole to folder/name; false with a reason.
bool writeImageFile(const std::string &folder, const std::string &name, const ModuleImage &image,
                    std::string *error = nullptr);

} // namespace deskmimic
