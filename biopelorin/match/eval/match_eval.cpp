// Evaluation of the matcher on the shared fingerprint images: the standard
// protocol (genuine: every pair of impressions of one finger; impostor:
// every pair of impressions of different fingers; the subset of first
// impressions), error rates, the figures at each security level, score
// distributions, comparison rate and enrolment time.
//
//   pelorin_match_eval [image-folder] [--dump file.csv] [--quick] [--reps n]
//                      [--radius px] [--angle deg] [--growths n] [--tried n] [--weak n]
//                      [--growth px-per-px] [--reversed 0|1] [--cost share] [--agreement ref]
// --dump writes one line per attempt with the figures of the matcher's
// stages; --quick runs only the 9052-byte comparison; the last options try
// other values of the matcher's own constants.
#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "extract/tests/pgm.h"
#include "match/compare.h"
#include "match/enroll.h"
#include "match/params.h"
#include "match/security.h"
#include "match/tuning.h"
#include <cstdlib>

using namespace pelorin;
using Clock = std::chrono::steady_clock;

namespace {

// Processor time of this thread, seconds: the figure that does not depend
// on what else the machine is doing.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

constexpr int kFingers = 10;
constexpr int kImpressions = 8;

struct Rates {
    double eer = 0, fnmrAt1 = 0, fnmrAt01 = 0, fnmrAtZero = 0;
};

double fmrAt(const std::vector<int> &imp, int t)
{
    return double(std::count_if(imp.begin(), imp.end(), [t](int s) { return s >= t; })) /
           double(std::max<std::size_t>(1, imp.size()));
}
double fnmrAt(const std::vector<int> &gen, int t)
{
    return double(std::count_if(gen.begin(), gen.end(), [t](int s) { return s < t; })) /
           double(std::max<std::size_t>(1, gen.size()));
}

Rates rates(const std::vector<int> &gen, const std::vector<int> &imp)
{
    std::vector<int> ts(gen);
    ts.insert(ts.end(), imp.begin(), imp.end());
    ts.push_back(0);
    ts.push_back(65536);
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
    Rates r;
    r.fnmrAt1 = r.fnmrAt01 = r.fnmrAtZero = 1.0;
    double bestGap = 2.0;
    double prevFmr = 1.0, prevFnmr = 0.0;
    for (int t : ts) {
        const double fmr = fmrAt(imp, t), fnmr = fnmrAt(gen, t);
        if (fmr <= 0.01)
            r.fnmrAt1 = std::min(r.fnmrAt1, fnmr);
        if (fmr <= 0.001)
            r.fnmrAt01 = std::min(r.fnmrAt01, fnmr);
        if (fmr == 0.0)
            r.fnmrAtZero = std::min(r.fnmrAtZero, fnmr);
        // Equal error rate where the two curves cross (FVC style: the mean
        // of the two rates at the crossing step).
        if (fmr <= fnmr && prevFmr >= prevFnmr) {
            const double lo = std::max(fmr, prevFnmr), hi = std::min(prevFmr, fnmr);
            const double e = (lo + hi) / 2;
            if (std::abs(hi - lo) < bestGap) {
                bestGap = std::abs(hi - lo);
                r.eer = e;
            }
        }
        prevFmr = fmr;
        prevFnmr = fnmr;
    }
    return r;
}

void histogram(const char *title, const std::vector<int> &scores)
{
    constexpr int kBin = 500, kBins = 14;
    std::array<int, kBins + 1> h{};
    for (int s : scores)
        ++h[std::size_t(std::min(s / kBin, kBins))];
    std::printf("  %s (%zu):", title, scores.size());
    for (int i = 0; i <= kBins; ++i)
        std::printf(" %d", h[std::size_t(i)]);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    std::string folder = std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288";
    std::string dumpPath;
    bool quick = false;
    int timingReps = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dump" && i + 1 < argc)
            dumpPath = argv[++i];
        else if (a == "--quick")
            quick = true;
        else if (a == "--reps" && i + 1 < argc)
            timingReps = std::atoi(argv[++i]);
        else if (a == "--radius" && i + 1 < argc)
            tuning().radius = std::atof(argv[++i]);
        else if (a == "--growth" && i + 1 < argc)
            tuning().radiusGrowth = std::atof(argv[++i]);
        else if (a == "--cost" && i + 1 < argc)
            tuning().costWeight = std::atof(argv[++i]);
        else if (a == "--reversed" && i + 1 < argc)
            tuning().reversed = std::atoi(argv[++i]) != 0;
        else if (a == "--angle" && i + 1 < argc)
            tuning().angle = std::atoi(argv[++i]);
        else if (a == "--tried" && i + 1 < argc)
            tuning().triedAlignments = std::atoi(argv[++i]);
        else if (a == "--weak" && i + 1 < argc)
            tuning().weakHypotheses = std::atoi(argv[++i]);
        else if (a == "--agreement" && i + 1 < argc)
            tuning().agreementRef = std::atof(argv[++i]);
        else if (a == "--growths" && i + 1 < argc)
            tuning().maxGrowths = std::atoi(argv[++i]);
        else
            folder = a;
    }
    buildAlgorithmTables();

    const int total = kFingers * kImpressions;
    std::vector<std::vector<std::uint8_t>> images(static_cast<std::size_t>(total));
    std::vector<std::vector<std::uint8_t>> records(
        static_cast<std::size_t>(total), std::vector<std::uint8_t>(static_cast<std::size_t>(kRecordSize)));
    std::vector<int> counts(static_cast<std::size_t>(total));
    double extractMs = 0;
    for (int f = 0; f < kFingers; ++f)
        for (int i = 0; i < kImpressions; ++i) {
            const int idx = f * kImpressions + i;
            char name[64];
            std::snprintf(name, sizeof name, "/%d_%d.pgm", 101 + f, i + 1);
            images[std::size_t(idx)] = testdata::readPgm(folder + name, kMatchImageCols, kMatchImageRows);
            if (images[std::size_t(idx)].empty()) {
                std::fprintf(stderr, "cannot read %s%s\n", folder.c_str(), name);
                return 1;
            }
            const double t0 = cpuSeconds();
            extractFeatures(images[std::size_t(idx)].data(), records[std::size_t(idx)].data());
            extractMs += 1000.0 * (cpuSeconds() - t0);
            counts[std::size_t(idx)] = templateCount9052(records[std::size_t(idx)].data());
        }
    int minC = 999, maxC = 0;
    long sumC = 0;
    for (int c : counts)
        minC = std::min(minC, c), maxC = std::max(maxC, c), sumC += c;
    std::printf("Images: %d from %s\nMinutiae per template: min %d, mean %.1f, max %d; extraction %.2f ms each\n",
                total, folder.c_str(), minC, double(sumC) / total, maxC, extractMs / total);

    struct Attempt {
        int a, b;
        bool genuine;
        bool fvc;
    };
    std::vector<Attempt> attempts;
    for (int x = 0; x < total; ++x)
        for (int y = x + 1; y < total; ++y) {
            const bool genuine = x / kImpressions == y / kImpressions;
            const bool fvc = !genuine && x % kImpressions == 0 && y % kImpressions == 0;
            attempts.push_back({x, y, genuine, fvc});
        }

    enum Kind { K9052, K404vs9052, K404, KindCount };
    const char *kindName[KindCount] = {"9052 vs 9052", "404 vs 9052", "404 vs 404"};
    std::array<std::vector<int>, KindCount> gen, imp, fvcImp;
    if (const char *mp = std::getenv("PELORIN_EVAL_MINUTIAE")) {
        std::FILE *mf = std::fopen(mp, "w");
        for (int t = 0; t < total && mf; ++t) {
            const std::uint8_t *r = records[std::size_t(t)].data();
            const int n = templateCount9052(r);
            for (int i = 0; i < n && n <= 99; ++i) {
                const std::uint32_t w0 = loadWord(r + 4 + 76 * i);
                std::fprintf(mf, "%d,%u,%u,%u\n", t, (w0 >> 9) & 0x1FF, (w0 >> 18) & 0x1FF, w0 & 0x1FF);
            }
        }
        if (mf)
            std::fclose(mf);
    }
    std::FILE *dump = dumpPath.empty() ? nullptr : std::fopen(dumpPath.c_str(), "w");
    if (dump)
        std::fprintf(dump, "a,b,genuine,score,pairs,pairing,pairingPairs,overlapA,overlapB,nA,nB,reverse,lsSum,lsCount,agreement,lonely,area\n");
    double asym = 0;
    int asymBig = 0;
    for (const Attempt &at : attempts) {
        const std::uint8_t *ra = records[std::size_t(at.a)].data();
        const std::uint8_t *rb = records[std::size_t(at.b)].data();
        MatchDetail d;
        const std::uint32_t w = matchFull(ra, rb, kCompareParams, &d);
        const int s = int(w >> 16);
        const int rev = int(matchFull(rb, ra, kCompareParams) >> 16);
        asym += std::abs(s - rev);
        asymBig += std::abs(s - rev) > 500;
        int sk[KindCount] = {s, 0, 0};
        if (!quick) {
            sk[K404vs9052] = int(matchCompactFull(ra + kCompactOffset, rb, kCompareParams) >> 16);
            sk[K404] = int(matchCompact(ra + kCompactOffset, rb + kCompactOffset, kCompareParams) >> 16);
        }
        for (int k = 0; k < KindCount; ++k) {
            (at.genuine ? gen : imp)[std::size_t(k)].push_back(sk[k]);
            if (at.fvc)
                fvcImp[std::size_t(k)].push_back(sk[k]);
        }
        if (dump)
            std::fprintf(dump, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", at.a, at.b, at.genuine, s,
                         int(w & 0xFFFF), d.pairingScore, d.pairingPairs, d.overlapA, d.overlapB,
                         counts[std::size_t(at.a)], counts[std::size_t(at.b)], rev, d.lsSum, d.lsCount, d.agreement, d.lonely, d.area);
    }
    if (dump)
        std::fclose(dump);

    std::printf("\nAttempts: %zu genuine, %zu impostor (FVC subset %zu)\n", gen[0].size(), imp[0].size(),
                fvcImp[0].size());
    for (int k = 0; k < (quick ? 1 : int(KindCount)); ++k) {
        const Rates all = rates(gen[std::size_t(k)], imp[std::size_t(k)]);
        const Rates fvc = rates(gen[std::size_t(k)], fvcImp[std::size_t(k)]);
        std::printf("\n%s\n", kindName[k]);
        std::printf("  EER %.2f %%   FNMR at FMR 1 %%: %.2f %%   at FMR 0.1 %%: %.2f %%   at FMR 0: %.2f %%\n",
                    100 * all.eer, 100 * all.fnmrAt1, 100 * all.fnmrAt01, 100 * all.fnmrAtZero);
        std::printf("  FVC subset (first impressions): EER %.2f %%\n", 100 * fvc.eer);
        const LevelKind lk = k == K9052 ? LevelKind::Full9052 : LevelKind::Compact404;
        std::printf("  level threshold   false accepts        false rejects\n");
        for (int level = 1; level <= 7; ++level) {
            const int t = thresholdForLevel(lk, level);
            const double fa = fmrAt(imp[std::size_t(k)], t), fr = fnmrAt(gen[std::size_t(k)], t);
            std::printf("  %5d %9d   %6.3f %% (%4d)    %6.2f %% (%3d)\n", level, t, 100 * fa,
                        int(std::lround(fa * double(imp[std::size_t(k)].size()))), 100 * fr,
                        int(std::lround(fr * double(gen[std::size_t(k)].size()))));
        }
        std::printf("  score distribution, bins of 500 from 0 (last bin 7000 and up):\n");
        histogram("genuine ", gen[std::size_t(k)]);
        histogram("impostor", imp[std::size_t(k)]);
    }
    std::printf("\nSymmetry (9052): mean |s(a,b) - s(b,a)| = %.1f, %d of %zu differ by more than 500\n",
                asym / double(attempts.size()), asymBig, attempts.size());

    // Comparison rate through the comparison entry, templates in memory.
    {
        const int reps = timingReps > 0 ? timingReps : quick ? 1 : 5;
        long n = 0;
        volatile int sink = 0;
        // Several rounds over every attempt: the best round is the figure
        // of a quiet machine, the median that of this one.
        std::vector<double> rounds;
        for (int r = 0; r < reps; ++r) {
            const double c0 = cpuSeconds();
            for (const Attempt &at : attempts)
                sink = sink + compare9052vs9052(records[std::size_t(at.a)].data(),
                                                records[std::size_t(at.b)].data());
            rounds.push_back((cpuSeconds() - c0) / double(attempts.size()));
            n += long(attempts.size());
        }
        std::sort(rounds.begin(), rounds.end());
        const double best = rounds.front(), median = rounds[rounds.size() / 2];
        std::printf("\nComparison 9052 vs 9052: %.2f us each, %.0f comparisons per second on one core"
                    " (best of %d rounds; median %.2f us)\n",
                    1e6 * best, 1.0 / best, reps, 1e6 * median);
        n = 0;
        const double c1 = cpuSeconds();
        for (const Attempt &at : attempts) {
            sink = sink + compare404vs9052(records[std::size_t(at.a)].data() + kCompactOffset,
                                           records[std::size_t(at.b)].data());
            ++n;
        }
        const double s1 = cpuSeconds() - c1;
        std::printf("Comparison 404 vs 9052:  %.2f us each, %.0f comparisons per second\n",
                    1e6 * s1 / double(n), double(n) / s1);
        n = 0;
        const double c2 = cpuSeconds();
        for (const Attempt &at : attempts) {
            sink = sink + compare404vs404(records[std::size_t(at.a)].data() + kCompactOffset,
                                          records[std::size_t(at.b)].data() + kCompactOffset);
            ++n;
        }
        const double s2 = cpuSeconds() - c2;
        std::printf("Comparison 404 vs 404:   %.2f us each, %.0f comparisons per second\n",
                    1e6 * s2 / double(n), double(n) / s2);
    }

    // Enrolment of every finger from its first three impressions; the fused
    // record is then compared with the other five impressions.
    {
        std::vector<std::uint8_t> o1(kRecordSize), o2(kRecordSize), o3(kRecordSize), fused(kRecordSize);
        double ms = 0;
        int ok = 0, accepted = 0, tried = 0;
        std::vector<int> fusedGen, singleGen;
        for (int f = 0; f < kFingers; ++f) {
            const auto &im = images;
            const int base = f * kImpressions;
            const double t0 = cpuSeconds();
            const int r = enrollSingle(im[std::size_t(base)].data(), im[std::size_t(base + 1)].data(),
                                       im[std::size_t(base + 2)].data(), o1.data(), o2.data(), o3.data(),
                                       fused.data());
            ms += 1000.0 * (cpuSeconds() - t0);
            std::printf("%s%d", f == 0 ? "\nEnrolment (impressions 1-3 of each finger): results " : " ", r);
            if (r <= 0)
                continue;
            ++ok;
            for (int i = 3; i < kImpressions; ++i) {
                const int s = int(matchFull(fused.data(), records[std::size_t(base + i)].data(), kCompareParams) >> 16);
                const int s1 = int(matchFull(o1.data(), records[std::size_t(base + i)].data(), kCompareParams) >> 16);
                fusedGen.push_back(s);
                singleGen.push_back(s1);
                ++tried;
                accepted += s >= thresholdForLevel(LevelKind::Full9052, 4);
            }
        }
        std::printf("\n  %.1f ms per enrolment; %d of %d fingers enrolled; fused record accepts %d of %d later impressions at level 4\n",
                    ms / kFingers, ok, kFingers, accepted, tried);
        if (!fusedGen.empty()) {
            const double mf = double(std::accumulate(fusedGen.begin(), fusedGen.end(), 0L)) / double(fusedGen.size());
            const double m1 = double(std::accumulate(singleGen.begin(), singleGen.end(), 0L)) / double(singleGen.size());
            std::printf("  mean score against later impressions: fused %.0f, first capture alone %.0f\n", mf, m1);
        }
    }
    return 0;
}
