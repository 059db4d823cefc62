// Prints how the codec fares on NIST's reference set: decodings of the
// reference files against the reference decodings, and encodings of the
// originals at 0.75 and 2.25 bits per pixel against the reference files
// (size, and PSNR against the original).
#include <wsq/wsq.h>

#include <suite/fileio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "nist_data.h"

namespace {

double psnr(const std::vector<std::uint8_t> &a, const std::string &b)
{
    double se = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(std::uint8_t(b[i]));
        se += d * d;
    }
    const double mse = se / double(a.size());
    return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : INFINITY;
}

struct Diff {
    std::size_t differing = 0, total = 0;
    int largest = 0;
};

Diff compare(const std::vector<std::uint8_t> &a, const std::string &b)
{
    Diff d;
    d.total = a.size();
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int x = std::abs(int(a[i]) - int(std::uint8_t(b[i])));
        if (x) {
            ++d.differing;
            d.largest = std::max(d.largest, x);
        }
    }
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string data = argc > 1 ? argv[1] : SUITE_DATA_DIR;
    const std::string dir = wsqbench::nistDir(data);
    const auto images = wsqbench::nistOriginals(data);
    if (images.empty()) {
        std::fprintf(stderr, "no NIST reference data under %s\n", dir.c_str());
        return 1;
    }
    int failures = 0;

    std::printf("Decoding the reference files\n\n");
    std::printf("| file | size | pixels differing | largest difference |\n|---|---|---|---|\n");
    auto decodeRow = [&](const std::string &label, const std::string &wsqPath, const std::string &refPath) {
        const auto bytes = suite::readFile(wsqPath);
        const auto ref = suite::readFile(refPath);
        std::string error;
        const auto img = bytes ? wsq::decode(*bytes, nullptr, &error) : std::nullopt;
        if (!img || !ref || ref->size() != img->pixels.size()) {
            std::printf("| %s | - | cannot compare: %s | - |\n", label.c_str(), error.c_str());
            ++failures;
            return;
        }
        const Diff d = compare(img->pixels, *ref);
        std::printf("| %s | %d x %d | %zu of %zu | %d |\n", label.c_str(), img->width, img->height, d.differing,
                    d.total, d.largest);
        if (d.largest > 1)
            ++failures;
    };
    for (const char *rate : {"075", "225"})
        for (const auto &im : images)
            decodeRow(std::string("wsq") + rate + "/" + im.name, dir + "/wsq" + rate + "/" + im.name + ".wsq",
                      dir + "/decoded" + rate + "/" + im.name + ".raw");
    for (const auto &name : wsqbench::nistOtherTaps(data))
        decodeRow("nonstandard-taps/" + name, dir + "/nonstandard-taps/" + name + ".wsq",
                  dir + "/nonstandard-taps/" + name + ".decoded.raw");

    std::printf("\nEncoding the originals\n\n");
    std::printf("| image | rate | NIST bytes | our bytes | size vs NIST | NIST PSNR | our PSNR |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const char *rate : {"075", "225"}) {
        const double bitRate = rate[0] == '0' ? 0.75 : 2.25;
        for (const auto &im : images) {
            const auto raw = suite::readFile(dir + "/input/" + im.name + ".raw");
            const auto nist = suite::readFile(dir + "/wsq" + rate + "/" + im.name + ".wsq");
            const auto nistDecoded = suite::readFile(dir + "/decoded" + rate + "/" + im.name + ".raw");
            if (!raw || !nist || !nistDecoded) {
                ++failures;
                continue;
            }
            suite::GreyImage original{im.width, im.height, std::vector<std::uint8_t>(raw->begin(), raw->end())};
            std::string error;
            const auto ours = wsq::encode(original, wsq::byBitRate(bitRate), &error);
            const auto back = ours ? wsq::decode(*ours, nullptr, &error) : std::nullopt;
            if (!back) {
                std::printf("| %s | %.2f | failed: %s |\n", im.name.c_str(), bitRate, error.c_str());
                ++failures;
                continue;
            }
            const double sizeDiff = 100.0 * (double(ours->size()) - double(nist->size())) / double(nist->size());
            const double theirs = psnr(original.pixels, *nistDecoded);
            const double mine = psnr(back->pixels, *raw);
            std::printf("| %s | %.2f | %zu | %zu | %+.2f %% | %.3f dB | %.3f dB |\n", im.name.c_str(), bitRate,
                        nist->size(), ours->size(), sizeDiff, theirs, mine);
            if (std::fabs(sizeDiff) > 5.0 || mine < theirs)
                ++failures;
        }
    }
    std::printf("\n%s\n", failures ? "Some goals were missed." : "All goals met.");
    return failures ? 1 : 0;
}
