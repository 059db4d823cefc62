// Accuracy check of the extracted minutiae on the shared fingerprint data,
// independent of the library's matcher: every pair of images is aligned by a
// vote over minutia pairs (rotation and translation), and the share of
// minutiae that find a partner after alignment is the pair's score. Prints
// the mean paired share of same-finger and different-finger pairs and the
// equal error rate of that score over the FVC protocol (280 genuine and
// 2880 impostor pairs).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "extract/extract.h"
#include "extract/tests/alignment.h"
#include "extract/tests/pgm.h"

using namespace pelorin::testdata;


int main()
{
    pelorin::buildAlgorithmTables();
    std::vector<std::vector<Point>> sets;
    long total = 0;
    for (int finger = 101; finger <= 110; ++finger)
        for (int impression = 1; impression <= 8; ++impression) {
            const auto img = pelorin::testdata::readPgm(pelorin::testdata::fingerprintPath(finger, impression));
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
