// Extracts every image of the shared fingerprint data and prints the mean time
// per extraction and per capture frame, and the peak memory of the process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "extract/extract.h"
#include "extract/tests/pgm.h"

int main(int argc, char **argv)
{
    using namespace pelorin;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::vector<std::vector<std::uint8_t>> images;
    for (int finger = 101; finger <= 110; ++finger)
        for (int impression = 1; impression <= 8; ++impression) {
            auto img = testdata::readPgm(testdata::fingerprintPath(finger, impression));
            if (img.empty()) {
                std::fprintf(stderr, "cannot read %s\n", testdata::fingerprintPath(finger, impression).c_str());
                return 1;
            }
            images.push_back(std::move(img));
        }
    buildAlgorithmTables();
    std::vector<std::uint8_t> record(kRecordSize);
    long minutiae = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const auto &img : images)
            minutiae += extractFeatures(img.data(), record.data()).minutiae;
    const auto end = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    const double runs = double(rounds) * double(images.size());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("images: %zu, rounds: %d\n", images.size(), rounds);
    std::printf("mean minutiae per image: %.1f\n", double(minutiae) / runs);
    std::printf("mean time per extraction: %.3f ms\n", ms / runs);
    std::printf("mean time per capture frame (extraction of one 352x288 frame): %.3f ms\n", ms / runs);
    std::printf("peak memory (max RSS): %ld KiB\n", long(usage.ru_maxrss));
    return 0;
}
