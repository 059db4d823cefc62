// The NIST reference set in the shared data folder: originals, reference
// files at two bit rates, their reference decodings, and the files made
// with other filter taps.
#pragma once

#include <string>
#include <vector>

namespace wsqbench {

struct NistImage {
    std::string name;   // "a001"
    int width = 0, height = 0;
};

// The originals listed in dimensions.json (the a*.raw ones).
std::vector<NistImage> nistOriginals(const std::string &dataDir);
// The files made with other taps: names ("cmp00009") of the .wsq files.
std::vector<std::string> nistOtherTaps(const std::string &dataDir);

inline std::string nistDir(const std::string &dataDir) { return dataDir + "/wsq/nist"; }

} // namespace wsqbench
