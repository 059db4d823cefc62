// Finger images for the simulated sensor: binary PGM files (fitted to
// 352 x 288 around their centre) or raw files of exactly 101,376 bytes.
#pragma once

#include "sensa.h"

#include <optional>
#include <string>

namespace sensasim {

std::optional<Image> loadFingerImage(const std::string &path, std::string *error = nullptr);

} // namespace sensasim
