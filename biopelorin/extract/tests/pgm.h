// Reads the binary grey PGM files of the shared fingerprint data (the
// extraction and matching tests, benchmarks and evaluation programs).
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pelorin::testdata {

// Returns the pixels row after row, or an empty vector when the file is not a
// P5 image of the expected size.
inline std::vector<std::uint8_t> readPgm(const std::string &path, int width = 352, int height = 288)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return {};
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    f >> magic;
    auto skip = [&] {
        while (f >> std::ws && f.peek() == '#') {
            std::string line;
            std::getline(f, line);
        }
    };
    skip();
    f >> w;
    skip();
    f >> h;
    skip();
    f >> maxval;
    f.get();
    if (magic != "P5" || w != width || h != height || maxval != 255)
        return {};
    std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h));
    f.read(reinterpret_cast<char *>(pixels.data()), std::streamsize(pixels.size()));
    if (!f)
        return {};
    return pixels;
}

// An image of one of the shared sets ("fvc2002-db1b", "fvc2002-db3b", ...).
inline std::string fingerprintPath(const std::string &set, int finger, int impression)
{
    std::ostringstream s;
    s << SUITE_DATA_DIR << "/fingerprints/" << set << "/352x288/" << finger << '_' << impression << ".pgm";
    return s.str();
}

inline std::string fingerprintPath(int finger, int impression)
{
    return fingerprintPath("fvc2002-db1b", finger, impression);
}

} // namespace pelorin::testdata
