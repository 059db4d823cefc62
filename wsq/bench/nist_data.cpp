#include "nist_data.h"

#include <suite/fileio.h>

#include <algorithm>
#include <filesystem>

namespace wsqbench {

namespace {

// The number after `"key":` from `pos` on; -1 when missing.
int numberAfter(const std::string &text, const std::string &key, std::size_t pos)
{
    std::size_t k = text.find("\"" + key + "\"", pos);
    if (k == std::string::npos)
        return -1;
    k = text.find(':', k);
    if (k == std::string::npos)
        return -1;
    return std::atoi(text.c_str() + k + 1);
}

} // namespace

std::vector<NistImage> nistOriginals(const std::string &dataDir)
{
    std::vector<NistImage> out;
    const auto text = suite::readFile(nistDir(dataDir) + "/dimensions.json");
    if (!text)
        return out;
    std::size_t pos = 0;
    while ((pos = text->find("\"fileName\"", pos)) != std::string::npos) {
        const std::size_t q1 = text->find('"', text->find(':', pos) + 1);
        const std::size_t q2 = text->find('"', q1 + 1);
        std::string file = text->substr(q1 + 1, q2 - q1 - 1);
        NistImage img;
        img.name = file.substr(0, file.find('.'));
        img.width = numberAfter(*text, "width", q2);
        img.height = numberAfter(*text, "height", q2);
        pos = q2;
        if (suite::fileExists(nistDir(dataDir) + "/input/" + file))
            out.push_back(img);
    }
    return out;
}

std::vector<std::string> nistOtherTaps(const std::string &dataDir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(nistDir(dataDir) + "/nonstandard-taps", ec))
        if (e.path().extension() == ".wsq")
            out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace wsqbench
