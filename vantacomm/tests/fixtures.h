// Table and parameter records that several test files build.
#pragma once

#include <string>

namespace vantacomm::fixtures {

// A positional parameter line whose fields 54 to 58 are `allocation`
// ("m1;m2;m3;m4;m5;"), every field the collector program validates valid.
inline std::string parameterLine(const std::string &allocation)
{
    std::string out = "5;1;20;";
    for (int f = 4; f <= 53; ++f)
        out += f == 38 || f == 39 || f == 45 ? "00:00;" : f == 41 || f == 42 ? "01/01;" : "0;";
    out += allocation;
    for (int f = 59; f <= 65; ++f)
        out += "0;";
    return out;
}

} // namespace vantacomm::fixtures
