// Encode and decode times per image: the NIST originals at 0.75 and 2.25
// bits per pixel, and a 388 x 374 finger image (the size the speed goal is
// stated for) at 0.75 bits per pixel and with Corvex's ratio loop.
#include <wsq/wsq.h>

#include <suite/fileio.h>
#include <suite/pgm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "nist_data.h"

namespace {

using Clock = std::chrono::steady_clock;

// The best of several runs (in milliseconds), after one warm-up.
double bestMs(const std::function<void()> &f, int runs)
{
    f();
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

void row(const std::string &name, const suite::GreyImage &img, double bitRate, int runs)
{
    std::string bytes;
    const double enc = bestMs([&] { bytes = *wsq::encode(img, wsq::byBitRate(bitRate)); }, runs);
    const double dec = bestMs([&] { (void)wsq::decode(bytes); }, runs);
    const double mpix = double(img.pixels.size()) / 1e6;
    std::printf("| %s | %d x %d | %.2f | %zu | %.2f ms | %.2f ms | %.0f / %.0f |\n", name.c_str(), img.width,
                img.height, bitRate, bytes.size(), enc, dec, mpix / (enc / 1000), mpix / (dec / 1000));
}

} // namespace

int main(int argc, char **argv)
{
    const std::string data = argc > 1 ? argv[1] : SUITE_DATA_DIR;
    const int runs = 7;
    std::printf("| image | size | bit rate | bytes | encode | decode | Mpixel/s enc / dec |\n"
                "|---|---|---|---|---|---|---|\n");
    const std::string finger = data + "/fingerprints/fvc2002-db1b/original-388x374/101_1.pgm";
    if (auto bytes = suite::readFile(finger)) {
        if (auto img = suite::parsePgm(*bytes)) {
            row("fvc2002-db1b 101_1", *img, 0.75, 21);
            row("fvc2002-db1b 101_1", *img, 2.25, 21);
            std::string out;
            const double ratioMs = bestMs([&] { out = wsq::encodeForRatio(*img)->bytes; }, runs);
            const auto r = wsq::encodeForRatio(*img);
            std::printf("\nratio loop on the 388 x 374 image: %.2f ms, %d round(s), ratio %.2f\n\n", ratioMs, r->rounds,
                        r->ratio);
        }
    }
    for (const char *rate : {"0.75", "2.25"}) {
        for (const auto &im : wsqbench::nistOriginals(data)) {
            const auto raw = suite::readFile(wsqbench::nistDir(data) + "/input/" + im.name + ".raw");
            if (!raw)
                continue;
            suite::GreyImage img{im.width, im.height, std::vector<std::uint8_t>(raw->begin(), raw->end())};
            row("NIST " + im.name, img, std::atof(rate), runs);
        }
    }
    return 0;
}
