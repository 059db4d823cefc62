// Accuracy check of the extracted minutiae on the shared fingerprint data,
// independent of the library's matcher: every pair of images is aligned by a
// vote over minutia pairs (rotation and translation), and the share of
// minutiae that find a partner after alignment is the pair's score. Prints
// the mean paired share of same-finger and different-finger pairs and the
// equal error rate of that score over the FVC protocol (280 genuine and
// 2880 impostor pairs).
//
//   pelorin_extract_eval [--set NAME]
//   pelorin_extract_eval --stages NAME|IMAGE-FOLDER FINGER_IMPRESSION FOLDER
//   pelorin_extract_eval --outline [--set NAME]
//
// --set takes another shared set than fvc2002-db1b. --stages writes the
// working images of one print (for example fvc2004-db2b 106_2) to FOLDER as
// PGM files: the image with its minutiae marked (a white square on a black
// frame for an ending, a black square on a white frame for a bifurcation),
// the normalised, enhanced, binary and skeleton images, the foreground mask
// and the ridge period map (grey level 16 per pixel of period), and lists
// the minutiae. --outline counts the minutiae per image by their distance
// from the print's outline (the nearest background pixel of the mask or the
// image's frame), in bands of 8 pixels: how many are kept along the edge.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <numbers>
#include <vector>

#include "extract/extract.h"
#include "extract/tests/alignment.h"
#include "extract/tests/pgm.h"
#include "geometry.h"
#include <suite/fileio.h>
#include <suite/pgm.h>

using namespace pelorin::testdata;


namespace {

bool writeImage(const std::string &path, const std::vector<std::uint8_t> &pixels)
{
    suite::GreyImage image{pelorin::kImageWidth, pelorin::kImageHeight, pixels};
    std::string error;
    if (!suite::writeFileAtomic(path, suite::encodePgm(image), &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

int writeStages(const std::string &set, const std::string &print, const std::string &folder)
{
    const std::size_t cut = print.find('_');
    if (cut == std::string::npos) {
        std::fprintf(stderr, "print must be FINGER_IMPRESSION, for example 106_2\n");
        return 2;
    }
    const int finger = std::atoi(print.substr(0, cut).c_str());
    const int impression = std::atoi(print.substr(cut + 1).c_str());
    // A set name, or a folder of images named like the shared ones (the
    // transformed sets that pelorin_perturb_eval --keep leaves).
    const auto img = set.find('/') == std::string::npos ? readPgm(fingerprintPath(set, finger, impression))
                                                        : readPgm(set + "/" + print + ".pgm");
    if (img.empty()) {
        std::fprintf(stderr, "cannot read image %s of %s\n", print.c_str(), set.c_str());
        return 1;
    }
    pelorin::buildAlgorithmTables();
    pelorin::ExtractionStages stages = pelorin::extractionStages(img.data());
    std::vector<std::uint8_t> marked = img;
    for (const pelorin::FoundMinutia &f : stages.minutiae)
        for (int dr = -3; dr <= 3; ++dr)
            for (int dc = -3; dc <= 3; ++dc) {
                const int r = f.m.row + dr, c = f.m.column + dc;
                if (r < 0 || c < 0 || r >= pelorin::kImageHeight || c >= pelorin::kImageWidth)
                    continue;
                const bool frame = std::abs(dr) == 3 || std::abs(dc) == 3;
                marked[std::size_t(r * pelorin::kImageWidth + c)] = (frame != f.bifurcation) ? 0 : 255;
            }
    for (auto &p : stages.period)
        p = std::uint8_t(std::min(255, 16 * p));
    const std::string base = folder + "/" + print + "-";
    const bool ok = writeImage(base + "minutiae.pgm", marked) && writeImage(base + "normalised.pgm", stages.normalised) &&
                    writeImage(base + "enhanced.pgm", stages.enhanced) && writeImage(base + "binary.pgm", stages.binary) &&
                    writeImage(base + "skeleton.pgm", stages.skeleton) && writeImage(base + "mask.pgm", stages.mask) &&
                    writeImage(base + "period.pgm", stages.period);
    std::printf("%zu minutiae (row, column, direction, kind):\n", stages.minutiae.size());
    for (const pelorin::FoundMinutia &f : stages.minutiae)
        std::printf("  %3d %3d %3d %s\n", f.m.row, f.m.column, f.m.direction, f.bifurcation ? "bifurcation" : "ending");
    return ok ? 0 : 1;
}

// Distance in whole pixels from (row, column) to the nearest background
// pixel of the mask or to the image's frame, at most `reach`.
int outlineDistance(const std::vector<std::uint8_t> &mask, int row, int column, int reach)
{
    int best = std::min({row + 1, column + 1, pelorin::kImageHeight - row, pelorin::kImageWidth - column, reach});
    for (int dr = -best; dr <= best; ++dr)
        for (int dc = -best; dc <= best; ++dc) {
            const int r = row + dr, c = column + dc;
            if (r < 0 || c < 0 || r >= pelorin::kImageHeight || c >= pelorin::kImageWidth ||
                mask[std::size_t(r * pelorin::kImageWidth + c)] != 0)
                continue;
            best = std::min(best, int(std::sqrt(double(dr * dr + dc * dc))));
        }
    return best;
}

int outlineBands(const std::string &set)
{
    constexpr int kBand = 8, kBands = 5;
    std::array<long, kBands> count{};
    pelorin::buildAlgorithmTables();
    for (int finger = 101; finger <= 110; ++finger)
        for (int impression = 1; impression <= 8; ++impression) {
            const auto img = readPgm(fingerprintPath(set, finger, impression));
            if (img.empty()) {
                std::fprintf(stderr, "cannot read image %d_%d\n", finger, impression);
                return 1;
            }
            const pelorin::ExtractionStages stages = pelorin::extractionStages(img.data());
            for (const pelorin::FoundMinutia &f : stages.minutiae) {
                const int d = outlineDistance(stages.mask, f.m.row, f.m.column, kBand * kBands);
                ++count[std::size_t(std::min(kBands - 1, d / kBand))];
            }
        }
    std::printf("%s: minutiae per image by distance from the outline:", set.c_str());
    for (int b = 0; b < kBands; ++b)
        std::printf("  %s%d: %.2f", b + 1 < kBands ? "<" : ">=", b + 1 < kBands ? (b + 1) * kBand : b * kBand,
                    double(count[std::size_t(b)]) / 80.0);
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string set = "fvc2002-db1b";
    bool outline = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--stages" && i + 3 < argc)
            return writeStages(argv[i + 1], argv[i + 2], argv[i + 3]);
        if (a == "--set" && i + 1 < argc)
            set = argv[++i];
        else if (a == "--outline")
            outline = true;
        else {
            std::fprintf(stderr, "usage: %s [--set NAME] [--outline] | --stages NAME FINGER_IMPRESSION FOLDER\n",
                         argv[0]);
            return 2;
        }
    }
    if (outline)
        return outlineBands(set);
    pelorin::buildAlgorithmTables();
    std::vector<std::vector<Point>> sets;
    long total = 0;
    for (int finger = 101; finger <= 110; ++finger)
        for (int impression = 1; impression <= 8; ++impression) {
            const auto img = pelorin::testdata::readPgm(pelorin::testdata::fingerprintPath(set, finger, impression));
            if (img.empty()) {
                std::fprintf(stderr, "cannot read image %d_%d\n", finger, impression);
                return 1;
            }
            std::vector<Point> pts = pointsOf(pelorin::findMinutiae(img.data()));
            total += long(pts.size());
            sets.push_back(std::move(pts));
        }
    std::vector<double> genuine, impostor;
    for (int i = 0; i < 80; ++i)
        for (int j = i + 1; j < 80; ++j) {
            const double s = score(sets[std::size_t(i)], sets[std::size_t(j)]);
            if (i / 8 == j / 8)
                genuine.push_back(s);
            else
                impostor.push_back(s);
        }
    auto mean = [](const std::vector<double> &v) {
        double s = 0;
        for (double x : v)
            s += x;
        return v.empty() ? 0 : s / double(v.size());
    };
    double eer = 1;
    for (double t = 0; t <= 1.0; t += 0.0025) {
        const double frr = double(std::count_if(genuine.begin(), genuine.end(), [&](double s) { return s < t; })) /
                           double(genuine.size());
        const double far = double(std::count_if(impostor.begin(), impostor.end(), [&](double s) { return s >= t; })) /
                           double(impostor.size());
        eer = std::min(eer, std::max(frr, far));
    }
    std::printf("mean minutiae per image: %.1f\n", double(total) / 80.0);
    std::printf("mean paired share: same finger %.3f, different fingers %.3f\n", mean(genuine), mean(impostor));
    std::printf("equal error rate of the paired share: %.2f %%\n", 100 * eer);
    return 0;
}
