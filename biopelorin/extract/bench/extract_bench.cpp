// Extracts every image of the shared fingerprint data and prints the mean
// time per extraction, the mean time per capture frame (a raw 440 x 360
// sensor frame scaled and mirrored into the image layout, then extracted, as
// a host does after each accepted capture), and the peak memory of the
// process.
//
//   pelorin_extract_bench [rounds]
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "biopelorin.h"
#include "extract/extract.h"
#include "extract/tests/pgm.h"
#include "scale.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock milliseconds since start, on the steady clock, so a change of the system time cannot
// make a measured span jump or go negative.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A raw frame that the capture path turns back into the given image.
std::vector<std::uint8_t> rawFrameOf(const std::vector<std::uint8_t> &image)
{
    // Frame pixels that no image pixel maps to stay at 255. Image column c is written at the frame
    // column of kImageWidth - 1 - c, so the mirroring in scaleAndMirror puts it back at column c.
    std::vector<std::uint8_t> raw(pelorin::kFrameSize, 255);
    for (int r = 0; r < pelorin::kImageHeight; ++r)
        for (int c = 0; c < pelorin::kImageWidth; ++c)
            raw[std::size_t(pelorin::frameRowOf(r) * pelorin::kFrameWidth +
                            pelorin::frameColumnOf(pelorin::kImageWidth - 1 - c))] =
                image[std::size_t(r * pelorin::kImageWidth + c)];
    return raw;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace pelorin;
    // A first argument that is not a positive number (atoi gives 0 or less) still runs one round;
    // with no argument the benchmark runs 5 rounds.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::vector<std::uint8_t>> images, frames;
    // 10 fingers of 8 impressions each make 80 images. Any image that cannot be read ends the
    // program with status 1 before any timing starts.
    for (int finger = 101; finger <= 110; ++finger)
        for (int impression = 1; impression <= 8; ++impression) {
            auto img = testdata::readPgm(testdata::fingerprintPath(finger, impression));
            if (img.empty()) {
                std::fprintf(stderr, "cannot read %s\n", testdata::fingerprintPath(finger, impression).c_str());
                return 1;
            }
            // The raw frame is built from img before img is moved into images.
            frames.push_back(rawFrameOf(img));
            images.push_back(std::move(img));
        }
    // AlgoInit is timed on its own, so table building never enters the per-extraction means.
    const auto initStart = Clock::now();
    AlgoInit();
    const double initMs = msSince(initStart);

    std::vector<std::uint8_t> record(kRecordSize), image(kImageSize);
    long minutiae = 0;
    // The divisor of every mean: for example, 5 rounds of 80 images give 400 runs.
    const double runs = double(rounds) * double(images.size());

    auto start = Clock::now();
    // std::clock gives the processor time of the whole process, reported next to the wall-clock
    // time of the same loop.
    const std::clock_t cpuStart = std::clock();
    for (int r = 0; r < rounds; ++r)
        for (const auto &img : images)
            minutiae += extractFeatures(img.data(), record.data()).minutiae;
    const double extractMs = msSince(start) / runs;
    const double extractCpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC / runs;

    start = Clock::now();
    int accepted = 0;
    for (int r = 0; r < rounds; ++r)
        for (const auto &raw : frames) {
            scaleAndMirror(raw.data(), image.data());
            // Only frames for which ExtractFt returns exactly 1 count as accepted.
            accepted += ExtractFt(image.data(), record.data()) == 1;
        }
    const double frameMs = msSince(start) / runs;

    rusage usage{};
    // ru_maxrss is the peak resident size of the process (in KiB on Linux), so it includes the 80
    // images and frames loaded above.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("images: %zu, rounds: %d\n", images.size(), rounds);
    std::printf("table building (AlgoInit): %.2f ms\n", initMs);
    std::printf("mean minutiae per record: %.1f\n", double(minutiae) / runs);
    std::printf("mean time per extraction: %.3f ms (%.0f per second); processor time %.3f ms\n", extractMs,
                1000.0 / extractMs, extractCpuMs);
    std::printf("mean time per capture frame (scale, mirror, extract): %.3f ms, %d of %.0f accepted\n", frameMs,
                accepted, runs);
    std::printf("working memory of one extraction: %zu KiB\n", extractionWorkingBytes() / 1024);
    std::printf("peak memory (max RSS, with the 80 images and frames loaded): %ld KiB\n", long(usage.ru_maxrss));
    return 0;
}
