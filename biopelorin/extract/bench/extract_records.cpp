// Extracts every image of every shared fingerprint set and writes the
// feature records to one file, or compares them with such a file, byte for
// byte. A change meant to make extraction faster without changing what it
// finds is checked this way: write the records before, compare after.
//
//   pelorin_extract_records --write records.bin
//   pelorin_extract_records --compare records.bin
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "biopelorin.h"
#include "extract/extract.h"
#include "extract/tests/pgm.h"

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    using namespace pelorin;
    if (argc != 3 || (std::strcmp(argv[1], "--write") && std::strcmp(argv[1], "--compare"))) {
        std::fprintf(stderr, "usage: %s --write|--compare FILE\n", argv[0]);
        return 2;
    }
    const bool write = !std::strcmp(argv[1], "--write");
    std::vector<fs::path> paths;
    for (const fs::path &dir : testdata::sharedSetFolders())
        for (const auto &f : fs::directory_iterator(dir))
            if (f.path().extension() == ".pgm")
                paths.push_back(f.path());
    if (paths.empty()) {
        std::fprintf(stderr, "no images under %s/fingerprints\n", SUITE_DATA_DIR);
        return 1;
    }
    std::sort(paths.begin(), paths.end());
    AlgoInit();
    std::vector<std::uint8_t> all;
    std::vector<std::uint8_t> record(kRecordSize);
    for (const auto &p : paths) {
        const auto img = testdata::readPgm(p.string());
        if (img.empty()) {
            std::fprintf(stderr, "cannot read %s\n", p.c_str());
            return 1;
        }
        extractFeatures(img.data(), record.data());
        all.insert(all.end(), record.begin(), record.end());
    }
    if (write) {
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char *>(all.data()), std::streamsize(all.size()));
        std::printf("%zu records written\n", paths.size());
        return out ? 0 : 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<std::uint8_t> before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (before.size() != all.size()) {
        std::printf("record file holds %zu bytes, expected %zu\n", before.size(), all.size());
        return 1;
    }
    int differing = 0;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (std::memcmp(before.data() + i * kRecordSize, all.data() + i * kRecordSize, kRecordSize)) {
            if (++differing <= 10)
                std::printf("differs: %s\n", paths[i].c_str());
        }
    std::printf("%zu records compared, %d differ\n", paths.size(), differing);
    return differing ? 1 : 0;
}
