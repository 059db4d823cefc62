// The shared fingerprint images for the extraction and matching tests,
// benchmarks and evaluation programs, read through the suite's PGM reader.
#pragma once

#include <suite/pgm.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pelorin::testdata {

// Returns the pixels row after row, or an empty vector when the file cannot
// be read or is not a grey PGM image of the expected size.
inline std::vector<std::uint8_t> readPgm(const std::string &path, int width = 352, int height = 288)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto image = suite::parsePgm(bytes);
    if (!image || image->width != width || image->height != height)
        return {};
    return std::move(image->pixels);
}

// An image of one of the shared sets ("fvc2002-db1b", "fvc2002-db3b", ...).
inline std::string fingerprintPath(const std::string &set, int finger, int impression)
{
    std::ostringstream s;
    s << SUITE_DATA_DIR << "/fingerprints/" << set << "/352x288/" << finger << '_' << impression << ".pgm";
    return s.str();
}

// The `<set>/352x288` folders of every shared set, in name order (empty
// when the shared data is missing).
inline std::vector<std::filesystem::path> sharedSetFolders()
{
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(SUITE_DATA_DIR) / "fingerprints", ec))
        if (std::filesystem::is_directory(e.path() / "352x288"))
            folders.push_back(e.path() / "352x288");
    std::sort(folders.begin(), folders.end());
    return folders;
}

inline std::string fingerprintPath(int finger, int impression)
{
    return fingerprintPath("fvc2002-db1b", finger, impression);
}

} // namespace pelorin::testdata
