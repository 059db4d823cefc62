// Evaluation of extraction and matching on every shared fingerprint set in
// one run: per set and over all sets, the standard protocol (genuine: every
// pair of impressions of one finger; impostor: every pair of impressions of
// different fingers; the subset of first impressions), images without a
// template, error rates, the figures at each security level for both
// template kinds, comparison rates, extraction time, a leave-one-set-out
// check of the decision thresholds, and enrolment.
//
//   pelorin_match_eval [set-folder ...] [--dump file.csv] [--quick] [--reps n]
//                      [--radius px] [--angle deg] [--growths n] [--tried n] [--weak n]
//                      [--growth px-per-px] [--reversed 0|1] [--cost share] [--agreement ref]
//                      [--local px] [--local-angle deg] [--local-reach px] [--local-anchors n]
//                      [--local-rounds n] [--local-min n] [--local-agree 0|1] [--area-power p]
//                      [--pairing-share w] [--combined-scale k] [--min-overlap n] [--margin px]
//                      [--full-area px2] [--dense-rank n] [--dense-reach px] [--dense-floor w]
//                      [--departure-full px] [--departure-low px] [--departure-floor share]
//                      [--departure-around n]
//                      [--local-share s] [--refit-share s] [--wide-below n] [--rank-from score]
//                      [--geometry file.csv]
//                      [--large-seed-from n] [--large-seed-raise r] [--large-seed-slope r]
//                      [--large-seed-compact r] [--large-wide 0|1] [--large-window deg]
//                      [--rank-lead ratio]
//   pelorin_match_eval [set-folder ...] --words file.csv [--first n] [--kind 9052|404v9052|404]
//                      [--records folder] [--large] [--narrow] [--lanes256]
// Without folders every `<set>/352x288` under the shared fingerprints is
// taken. --dump writes one line per attempt with the figures of the
// matcher's stages; --quick runs only the 9052-byte comparison, without
// timing and enrolment; the last options try other values of the matcher's
// own constants. --geometry writes, for looking at the pairs apart from
// the score, each template's minutiae (M rows: set, image, index, row,
// column, key, samples present, neighbour indices) and each attempt's
// alignment and pairs (P rows: set, a, b, genuine, score, angle, dx, dy,
// pairs as a:b separated by ';').
//
// --words writes the matcher's result word of every ordered pair of
// different images of each set (the first n images against all others with
// --first; one comparison kind with --kind) and nothing else: two builds
// whose files are equal compare alike, and under a profiler it runs the
// comparisons alone. --records keeps the extracted records of each set in
// <folder>/<set>.rec and reads them from there when present (delete the
// files after changing the extraction). With --large it writes instead the
// words of the large prints (below), pooled from every set named.
// --narrow keeps the matcher and the template layout off their 256-bit
// lanes (their result must be the same); --lanes256 keeps the matcher off
// its 512-bit lanes only.
//
// Large prints: the templates of every set with at least kLargeMinutiae
// minutiae, pooled, every ordered pair of different ones compared. The
// comparison cost grows faster than the minutiae count, so the full run
// prints the rate of each kind over this pool too (best of --reps rounds).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "extract/template.h"
#include "extract/tests/pgm.h"
#include "match/compare.h"
#include "match/enroll.h"
#include "match/match_template.h"
#include "match/params.h"
#include "match/security.h"
#include "match/tuning.h"

using namespace pelorin;

namespace {

std::FILE *geometry = nullptr;   // --geometry

// Processor time of this thread, seconds: the figure that depends least on
// what else the machine is doing.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

constexpr int kFingers = 10;
constexpr int kImpressions = 8;
constexpr int kImages = kFingers * kImpressions;

enum Kind { K9052, K404vs9052, K404, KindCount };
const char *const kKindName[KindCount] = {"9052 vs 9052", "404 vs 9052", "404 vs 404"};

LevelKind levelKind(int k) { return k == K9052 ? LevelKind::Full9052 : LevelKind::Compact404; }

struct Rates {
    double eer = 0, fnmrAt1 = 1, fnmrAt01 = 1, fnmrAtZero = 1;
    int eerThreshold = 0; // the threshold at the crossing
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
            if (std::abs(hi - lo) < bestGap) {
                bestGap = std::abs(hi - lo);
                r.eer = (lo + hi) / 2;
                r.eerThreshold = t;
            }
        }
        prevFmr = fmr;
        prevFnmr = fnmr;
    }
    return r;
}

// The lowest threshold whose false-match rate on imp is at most fmr.
int thresholdAtFmr(const std::vector<int> &imp, double fmr)
{
    std::vector<int> s(imp);
    std::sort(s.begin(), s.end(), std::greater<>());
    const auto allowed = std::size_t(std::floor(fmr * double(s.size())));
    return allowed < s.size() ? s[allowed] + 1 : 0;
}

void histogram(const char *title, const std::vector<int> &scores)
{
    constexpr int kBin = 500, kBins = 14;
    std::array<int, kBins + 1> h{};
    for (int s : scores)
        ++h[std::size_t(std::min(s / kBin, kBins))];
    std::printf("    %s (%zu):", title, scores.size());
    for (int i = 0; i <= kBins; ++i)
        std::printf(" %d", h[std::size_t(i)]);
    std::printf("\n");
}

struct Attempt {
    int a, b;
    bool genuine, fvc;
};

std::vector<Attempt> protocol()
{
    std::vector<Attempt> attempts;
    for (int x = 0; x < kImages; ++x)
        for (int y = x + 1; y < kImages; ++y) {
            const bool genuine = x / kImpressions == y / kImpressions;
            attempts.push_back({x, y, genuine, !genuine && x % kImpressions == 0 && y % kImpressions == 0});
        }
    return attempts;
}

struct SetResult {
    std::string name;
    int withoutTemplate = 0;
    int minMinutiae = 0, maxMinutiae = 0;
    double meanMinutiae = 0, extractMs = 0;
    std::array<std::vector<int>, KindCount> gen, imp, fvcImp;
    std::array<Rates, KindCount> rates;
    std::array<double, KindCount> perSecond{}; // best round
    double symmetry = 0;
    int enrolled = 0, fusedAccepted = 0, fusedTried = 0;
    double enrolMs = 0;
    std::vector<std::vector<std::uint8_t>> records; // one 9052-byte record per image
    std::vector<int> counts;                        // minutiae per record
};

constexpr int kLargeMinutiae = 55;

// The records with at least kLargeMinutiae minutiae of every set, in set
// order, and every ordered pair of different ones.
struct LargePool {
    std::vector<const std::uint8_t *> records;
    std::vector<int> counts;
    std::vector<Attempt> pairs;
};

LargePool largePool(const std::vector<const std::vector<std::vector<std::uint8_t>> *> &sets)
{
    LargePool pool;
    for (const auto *records : sets)
        for (const auto &r : *records) {
            const int n = templateCount9052(r.data());
            if (n >= kLargeMinutiae) {
                pool.records.push_back(r.data());
                pool.counts.push_back(n);
            }
        }
    const int n = int(pool.records.size());
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (a != b)
                pool.pairs.push_back({a, b, false, false});
    return pool;
}

// Best of reps rounds of every attempt through the comparison entry.
template <typename F> double comparisonsPerSecond(const std::vector<Attempt> &attempts, int reps, F compare)
{
    double best = 1e9;
    volatile int sink = 0;
    for (int r = 0; r < reps; ++r) {
        const double c0 = cpuSeconds();
        for (const Attempt &at : attempts)
            sink = sink + compare(at.a, at.b);
        best = std::min(best, (cpuSeconds() - c0) / double(attempts.size()));
    }
    return 1.0 / best;
}

bool evaluateSet(const std::string &folder, bool quick, int reps, std::FILE *dump, SetResult &out)
{
    std::vector<std::vector<std::uint8_t>> images(kImages);
    auto &records = out.records;
    records.assign(kImages, std::vector<std::uint8_t>(kRecordSize));
    auto &counts = out.counts;
    counts.assign(kImages, 0);
    for (int idx = 0; idx < kImages; ++idx) {
        char name[64];
        std::snprintf(name, sizeof name, "/%d_%d.pgm", 101 + idx / kImpressions, idx % kImpressions + 1);
        images[std::size_t(idx)] = testdata::readPgm(folder + name, kMatchImageCols, kMatchImageRows);
        if (images[std::size_t(idx)].empty()) {
            std::fprintf(stderr, "cannot read %s%s\n", folder.c_str(), name);
            return false;
        }
    }
    // Extraction: best of the rounds per image, summed.
    const int extractReps = quick ? 1 : std::max(1, std::min(reps, 3));
    double extractSeconds = 0;
    for (int idx = 0; idx < kImages; ++idx) {
        double best = 1e9;
        for (int r = 0; r < extractReps; ++r) {
            const double t0 = cpuSeconds();
            extractFeatures(images[std::size_t(idx)].data(), records[std::size_t(idx)].data());
            best = std::min(best, cpuSeconds() - t0);
        }
        extractSeconds += best;
        counts[std::size_t(idx)] = templateCount9052(records[std::size_t(idx)].data());
    }
    out.extractMs = 1000.0 * extractSeconds / kImages;
    out.minMinutiae = *std::min_element(counts.begin(), counts.end());
    out.maxMinutiae = *std::max_element(counts.begin(), counts.end());
    out.meanMinutiae = double(std::accumulate(counts.begin(), counts.end(), 0L)) / kImages;
    out.withoutTemplate = int(std::count(counts.begin(), counts.end(), 0));

    if (geometry) {
        for (int idx = 0; idx < kImages; ++idx) {
            if (counts[std::size_t(idx)] == 0)
                continue;
            MatchTemplate t;
            loadTemplate9052(records[std::size_t(idx)].data(), t);
            for (int i = 0; i < t.count; ++i) {
                const MatchMinutia &x = t.m[i];
                std::fprintf(geometry, "M,%s,%d,%d,%d,%d,%d,%d,", out.name.c_str(), idx, i, x.row, x.col, x.key,
                             int(x.hasSamples));
                for (int v = 0; v < x.neighbourCount; ++v)
                    std::fprintf(geometry, "%s%d", v ? ";" : "", x.nb[v].index);
                std::fputc('\n', geometry);
            }
        }
    }
    const std::vector<Attempt> attempts = protocol();
    auto rec = [&](int i) { return records[std::size_t(i)].data(); };
    double asym = 0;
    for (const Attempt &at : attempts) {
        MatchDetail d;
        const std::uint32_t w = matchFull(rec(at.a), rec(at.b), kCompareParams, &d);
        const int s = int(w >> 16);
        const int rev = int(matchFull(rec(at.b), rec(at.a), kCompareParams) >> 16);
        asym += std::abs(s - rev);
        int sk[KindCount] = {s, 0, 0};
        if (!quick) {
            sk[K404vs9052] = int(matchCompactFull(rec(at.a) + kCompactOffset, rec(at.b), kCompareParams) >> 16);
            sk[K404] = int(matchCompact(rec(at.a) + kCompactOffset, rec(at.b) + kCompactOffset, kCompareParams) >> 16);
        }
        for (int k = 0; k < KindCount; ++k) {
            (at.genuine ? out.gen : out.imp)[std::size_t(k)].push_back(sk[k]);
            if (at.fvc)
                out.fvcImp[std::size_t(k)].push_back(sk[k]);
        }
        if (dump) {
            std::fprintf(dump, "%s,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%.4f,%.4f,%.4f,%d,%.2f,%.3f,%.3f,%d,%.3f,",
                         out.name.c_str(), at.a, at.b, at.genuine, s, int(w & 0xFFFF), d.pairingScore,
                         d.pairingPairs, d.overlapA, d.overlapB, counts[std::size_t(at.a)],
                         counts[std::size_t(at.b)], rev, d.lsSum, d.lsCount, d.agreement, d.lonely, d.area,
                         d.countA, d.countB, d.pairWeight, d.agreeingPairs, d.angle, d.residual, d.keyResidual,
                         d.closePairs, d.localResidual);
            // Each pair's distance under the alignment and departure from
            // the displacement of the pairs around it.
            for (int n = 0; d.aligned && n < d.pairCount; ++n)
                std::fprintf(dump, "%s%.2f:%.2f", n ? ";" : "", double(d.pairResidual[n]),
                             double(d.pairLocalResidual[n]));
            std::fputc('\n', dump);
        }
        if (geometry) {
            std::fprintf(geometry, "P,%s,%d,%d,%d,%d,%.4f,%.3f,%.3f,", out.name.c_str(), at.a, at.b, at.genuine, s,
                         d.aligned ? d.angle : 0.0, d.dx, d.dy);
            for (int n = 0; d.aligned && n < d.pairCount; ++n)
                std::fprintf(geometry, "%s%d:%d", n ? ";" : "", d.pairs[n].a, d.pairs[n].b);
            std::fputc('\n', geometry);
        }
    }
    out.symmetry = asym / double(attempts.size());
    for (int k = 0; k < KindCount; ++k)
        out.rates[std::size_t(k)] = rates(out.gen[std::size_t(k)], out.imp[std::size_t(k)]);
    if (quick)
        return true;

    out.perSecond[K9052] = comparisonsPerSecond(attempts, reps, [&](int a, int b) {
        return compare9052vs9052(rec(a), rec(b));
    });
    out.perSecond[K404vs9052] = comparisonsPerSecond(attempts, reps, [&](int a, int b) {
        return compare404vs9052(rec(a) + kCompactOffset, rec(b));
    });
    out.perSecond[K404] = comparisonsPerSecond(attempts, reps, [&](int a, int b) {
        return compare404vs404(rec(a) + kCompactOffset, rec(b) + kCompactOffset);
    });

    // Enrolment of every finger from its first three impressions; the fused
    // record is then compared with the other five impressions.
    std::vector<std::uint8_t> o1(kRecordSize), o2(kRecordSize), o3(kRecordSize), fused(kRecordSize);
    double seconds = 0;
    for (int f = 0; f < kFingers; ++f) {
        const int base = f * kImpressions;
        const double t0 = cpuSeconds();
        const int r = enrollSingle(images[std::size_t(base)].data(), images[std::size_t(base + 1)].data(),
                                   images[std::size_t(base + 2)].data(), o1.data(), o2.data(), o3.data(),
                                   fused.data());
        seconds += cpuSeconds() - t0;
        if (r <= 0)
            continue;
        ++out.enrolled;
        for (int i = 3; i < kImpressions; ++i) {
            const int s = int(matchFull(fused.data(), rec(base + i), kCompareParams) >> 16);
            ++out.fusedTried;
            out.fusedAccepted += s >= thresholdForLevel(LevelKind::Full9052, 4);
        }
    }
    out.enrolMs = 1000.0 * seconds / kFingers;
    return true;
}

void printLevels(const std::vector<int> &gen, const std::vector<int> &imp, LevelKind lk)
{
    std::printf("    level threshold   false accepts        false rejects\n");
    for (int level = 1; level <= 7; ++level) {
        const int t = thresholdForLevel(lk, level);
        const double fa = fmrAt(imp, t), fr = fnmrAt(gen, t);
        std::printf("    %5d %9d   %6.3f %% (%4ld)    %6.2f %% (%3ld)\n", level, t, 100 * fa,
                    std::lround(fa * double(imp.size())), 100 * fr, std::lround(fr * double(gen.size())));
    }
}

void printKind(const char *title, const std::vector<int> &gen, const std::vector<int> &imp,
               const std::vector<int> *fvcImp, LevelKind lk)
{
    const Rates r = rates(gen, imp);
    std::printf("  %s\n", title);
    std::printf("    EER %.2f %%   FNMR at FMR 1 %%: %.2f %%   at FMR 0.1 %%: %.2f %%   at FMR 0: %.2f %%\n",
                100 * r.eer, 100 * r.fnmrAt1, 100 * r.fnmrAt01, 100 * r.fnmrAtZero);
    if (fvcImp)
        std::printf("    FVC subset (first impressions): EER %.2f %%\n", 100 * rates(gen, *fvcImp).eer);
    printLevels(gen, imp, lk);
    std::printf("    score distribution, bins of 500 from 0 (last bin 7000 and up):\n");
    histogram("genuine ", gen);
    histogram("impostor", imp);
}

// The records of a set's images, read from <recordFolder>/<name>.rec when
// that holds them all, else extracted (and kept there).
bool loadRecords(const std::string &folder, const std::string &name, const std::string &recordFolder,
                 std::vector<std::vector<std::uint8_t>> &records)
{
    records.assign(kImages, std::vector<std::uint8_t>(kRecordSize));
    const std::string cache = recordFolder.empty() ? std::string() : recordFolder + "/" + name + ".rec";
    bool cached = false;
    if (std::FILE *f = cache.empty() ? nullptr : std::fopen(cache.c_str(), "rb")) {
        cached = true;
        for (auto &r : records)
            cached = cached && std::fread(r.data(), 1, r.size(), f) == r.size();
        std::fclose(f);
    }
    for (int idx = 0; idx < kImages && !cached; ++idx) {
        char file[64];
        std::snprintf(file, sizeof file, "/%d_%d.pgm", 101 + idx / kImpressions, idx % kImpressions + 1);
        const std::vector<std::uint8_t> image = testdata::readPgm(folder + file, kMatchImageCols, kMatchImageRows);
        if (image.empty()) {
            std::fprintf(stderr, "cannot read %s%s\n", folder.c_str(), file);
            return false;
        }
        extractFeatures(image.data(), records[std::size_t(idx)].data());
    }
    if (!cached && !cache.empty())
        if (std::FILE *f = std::fopen(cache.c_str(), "wb")) {
            for (const auto &r : records)
                std::fwrite(r.data(), 1, r.size(), f);
            std::fclose(f);
        }
    return true;
}

std::uint32_t resultWord(int kind, const std::uint8_t *a, const std::uint8_t *b)
{
    return kind == K9052        ? matchFull(a, b, kCompareParams)
           : kind == K404vs9052 ? matchCompactFull(a + kCompactOffset, b, kCompareParams)
                                : matchCompact(a + kCompactOffset, b + kCompactOffset, kCompareParams);
}

// Result words of the ordered pairs (a, b) of different records, a among
// the first `first`; kinds: bit k set runs kind k.
void writeWords(const std::string &name, const std::vector<const std::uint8_t *> &records, int first,
                unsigned kinds, std::FILE *out)
{
    const int n = int(records.size());
    for (int k = 0; k < KindCount; ++k) {
        if (!(kinds & (1u << k)))
            continue;
        for (int a = 0; a < std::min(first, n); ++a)
            for (int b = 0; b < n; ++b)
                if (a != b)
                    std::fprintf(out, "%s,%d,%d,%d,%08x\n", name.c_str(), k, a, b,
                                 unsigned(resultWord(k, records[std::size_t(a)], records[std::size_t(b)])));
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> folders;
    std::string dumpPath, wordsPath, recordFolder, geometryPath;
    int first = kImages;
    unsigned wordKinds = (1u << KindCount) - 1;
    bool quick = false, large = false;
    int reps = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dump" && i + 1 < argc)
            dumpPath = argv[++i];
        else if (a == "--geometry" && i + 1 < argc)
            geometryPath = argv[++i];
        else if (a == "--words" && i + 1 < argc)
            wordsPath = argv[++i];
        else if (a == "--records" && i + 1 < argc)
            recordFolder = argv[++i];
        else if (a == "--large")
            large = true;
        else if (a == "--narrow") {
            tuning().wideLanes = false;
            layoutWideLanes() = false;
        }
        else if (a == "--lanes256")
            tuning().widestLanes = false;
        else if (a == "--first" && i + 1 < argc)
            first = std::max(1, std::atoi(argv[++i]));
        else if (a == "--kind" && i + 1 < argc) {
            const std::string k = argv[++i];
            wordKinds = k == "9052" ? 1u << K9052 : k == "404v9052" ? 1u << K404vs9052 : k == "404" ? 1u << K404 : 0u;
            if (!wordKinds) {
                std::fprintf(stderr, "unknown kind %s (9052, 404v9052 or 404)\n", k.c_str());
                return 2;
            }
        } else if (a == "--quick")
            quick = true;
        else if (a == "--reps" && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--radius" && i + 1 < argc)
            tuning().radius = std::atof(argv[++i]);
        else if (a == "--growth" && i + 1 < argc)
            tuning().radiusGrowth = std::atof(argv[++i]);
        else if (a == "--cost" && i + 1 < argc)
            tuning().costWeight = std::atof(argv[++i]);
        else if (a == "--reversed" && i + 1 < argc)
            tuning().reversed = std::atoi(argv[++i]) != 0;
        else if (a == "--angle" && i + 1 < argc) {
            // The pairing cost is divided by this tolerance.
            const int angle = std::atoi(argv[++i]);
            if (angle < 1 || angle > 180) {
                std::fprintf(stderr, "--angle %s: the direction tolerance is 1 to 180 degrees\n", argv[i]);
                return 2;
            }
            tuning().angle = angle;
        }
        else if (a == "--tried" && i + 1 < argc)
            tuning().triedAlignments = std::atoi(argv[++i]);
        else if (a == "--weak" && i + 1 < argc)
            tuning().weakHypotheses = std::atoi(argv[++i]);
        else if (a == "--agreement" && i + 1 < argc)
            tuning().agreementRef = std::atof(argv[++i]);
        else if (a == "--local" && i + 1 < argc)
            tuning().localRadius = std::atof(argv[++i]);
        else if (a == "--local-angle" && i + 1 < argc)
            tuning().localAngle = std::atoi(argv[++i]);
        else if (a == "--local-reach" && i + 1 < argc)
            tuning().localReach = std::atof(argv[++i]);
        else if (a == "--local-anchors" && i + 1 < argc)
            tuning().localAnchors = std::atoi(argv[++i]);
        else if (a == "--local-rounds" && i + 1 < argc)
            tuning().localRounds = std::atoi(argv[++i]);
        else if (a == "--local-min" && i + 1 < argc)
            tuning().localMinPairs = std::atoi(argv[++i]);
        else if (a == "--local-share" && i + 1 < argc)
            tuning().localMinShare = std::atof(argv[++i]);
        else if (a == "--refit-share" && i + 1 < argc)
            tuning().refitMinShare = std::atof(argv[++i]);
        else if (a == "--rank-from" && i + 1 < argc)
            tuning().rankFrom = std::atoi(argv[++i]);
        else if (a == "--large-seed-from" && i + 1 < argc)
            tuning().largeSeedFrom = std::atoi(argv[++i]);
        else if (a == "--large-seed-raise" && i + 1 < argc)
            tuning().largeSeedRaise = std::atoi(argv[++i]);
        else if (a == "--large-seed-slope" && i + 1 < argc)
            tuning().largeSeedSlope = std::atof(argv[++i]);
        else if (a == "--large-seed-compact" && i + 1 < argc)
            tuning().largeSeedRaiseCompact = std::atoi(argv[++i]);
        else if (a == "--large-wide" && i + 1 < argc)
            tuning().largeWideSearch = std::atoi(argv[++i]) != 0;
        else if (a == "--large-window" && i + 1 < argc)
            tuning().largeWindow = std::atoi(argv[++i]);
        else if (a == "--rank-lead" && i + 1 < argc)
            tuning().rankLead = std::atof(argv[++i]);
        else if (a == "--wide-below" && i + 1 < argc)
            tuning().wideSearchBelow = std::atoi(argv[++i]);
        else if (a == "--local-agree" && i + 1 < argc)
            tuning().localAgree = std::atoi(argv[++i]) != 0;
        else if (a == "--min-overlap" && i + 1 < argc)
            tuning().minOverlap = std::atoi(argv[++i]);
        else if (a == "--margin" && i + 1 < argc)
            tuning().margin = std::atof(argv[++i]);
        else if (a == "--full-area" && i + 1 < argc)
            tuning().fullArea = std::atof(argv[++i]);
        else if (a == "--area-power" && i + 1 < argc)
            tuning().areaPower = std::atof(argv[++i]);
        else if (a == "--pairing-share" && i + 1 < argc)
            tuning().pairingShare = std::atof(argv[++i]);
        else if (a == "--combined-scale" && i + 1 < argc)
            tuning().combinedScale = std::atof(argv[++i]);
        else if (a == "--dense-rank" && i + 1 < argc)
            tuning().denseRank = std::atoi(argv[++i]);
        else if (a == "--dense-reach" && i + 1 < argc)
            tuning().denseReach = std::atof(argv[++i]);
        else if (a == "--dense-floor" && i + 1 < argc)
            tuning().denseFloor = std::atof(argv[++i]);
        else if (a == "--growths" && i + 1 < argc)
            tuning().maxGrowths = std::atoi(argv[++i]);
        else if (a == "--departure-full" && i + 1 < argc)
            tuning().departureFull = std::atof(argv[++i]);
        else if (a == "--departure-low" && i + 1 < argc)
            tuning().departureLow = std::atof(argv[++i]);
        else if (a == "--departure-floor" && i + 1 < argc)
            tuning().departureFloor = std::atof(argv[++i]);
        else if (a == "--departure-around" && i + 1 < argc)
            tuning().departureAround = std::atoi(argv[++i]);
        else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        } else
            folders.push_back(a);
    }
    if (folders.empty()) {
        for (const auto &f : testdata::sharedSetFolders())
            folders.push_back(f.string());
        if (folders.empty()) {
            std::fprintf(stderr, "no image sets under %s/fingerprints\n", SUITE_DATA_DIR);
            return 1;
        }
    }
    buildAlgorithmTables();
    auto setName = [](const std::string &folder) {
        const std::filesystem::path p(folder);
        return (p.filename() == "352x288" ? p.parent_path().filename() : p.filename()).string();
    };
    if (!wordsPath.empty()) {
        std::FILE *out = std::fopen(wordsPath.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", wordsPath.c_str());
            return 1;
        }
        std::vector<std::vector<std::vector<std::uint8_t>>> records(folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i) {
            if (!loadRecords(folders[i], setName(folders[i]), recordFolder, records[i])) {
                std::fclose(out);
                return 1;
            }
            if (large)
                continue;
            std::vector<const std::uint8_t *> recs;
            for (const auto &r : records[i])
                recs.push_back(r.data());
            writeWords(setName(folders[i]), recs, first, wordKinds, out);
            records[i].clear();
        }
        if (large) {
            std::vector<const std::vector<std::vector<std::uint8_t>> *> sets;
            for (const auto &r : records)
                sets.push_back(&r);
            writeWords("large", largePool(sets).records, first, wordKinds, out);
        }
        return std::fclose(out) == 0 ? 0 : 1;
    }

    std::FILE *dump = dumpPath.empty() ? nullptr : std::fopen(dumpPath.c_str(), "w");
    geometry = geometryPath.empty() ? nullptr : std::fopen(geometryPath.c_str(), "w");
    if (dump)
        std::fprintf(dump, "set,a,b,genuine,score,pairs,pairing,pairingPairs,overlapA,overlapB,nA,nB,reverse,"
                           "lsSum,lsCount,agreement,lonely,area,countA,countB,pairWeight,agreeingPairs,angle,residual,keyResidual,closePairs,localResidual,perPair\n");
    std::vector<SetResult> sets;
    for (const std::string &folder : folders) {
        SetResult r;
        r.name = setName(folder);
        if (!evaluateSet(folder, quick, reps, dump, r))
            return 1;
        sets.push_back(std::move(r));
    }
    if (dump)
        std::fclose(dump);
    if (geometry)
        std::fclose(geometry);

    const int kinds = quick ? 1 : int(KindCount);
    for (const SetResult &s : sets) {
        std::printf("\n== %s: %d images, %d without template; minutiae per template min %d, mean %.1f, max %d;"
                    " extraction %.2f ms each\n",
                    s.name.c_str(), kImages, s.withoutTemplate, s.minMinutiae, s.meanMinutiae, s.maxMinutiae,
                    s.extractMs);
        std::printf("  attempts: %zu genuine, %zu impostor (FVC subset %zu); symmetry (9052) mean |s(a,b) - s(b,a)| = %.1f\n",
                    s.gen[0].size(), s.imp[0].size(), s.fvcImp[0].size(), s.symmetry);
        for (int k = 0; k < kinds; ++k)
            printKind(kKindName[k], s.gen[std::size_t(k)], s.imp[std::size_t(k)], &s.fvcImp[std::size_t(k)],
                      levelKind(k));
        if (!quick)
            std::printf("  enrolment (impressions 1-3): %d of %d fingers, %.1f ms each; the fused record accepts"
                        " %d of %d later impressions at level 4\n",
                        s.enrolled, kFingers, s.enrolMs, s.fusedAccepted, s.fusedTried);
    }

    // Every set's attempts together (impostors only within a set).
    std::array<std::vector<int>, KindCount> allGen, allImp;
    for (const SetResult &s : sets)
        for (int k = 0; k < KindCount; ++k) {
            allGen[std::size_t(k)].insert(allGen[std::size_t(k)].end(), s.gen[std::size_t(k)].begin(),
                                          s.gen[std::size_t(k)].end());
            allImp[std::size_t(k)].insert(allImp[std::size_t(k)].end(), s.imp[std::size_t(k)].begin(),
                                          s.imp[std::size_t(k)].end());
        }
    std::printf("\n== all %zu sets together\n", sets.size());
    for (int k = 0; k < kinds; ++k)
        printKind(kKindName[k], allGen[std::size_t(k)], allImp[std::size_t(k)], nullptr, levelKind(k));

    // Leave one set out: the decision threshold is chosen on the other sets
    // together (at their equal error rate, and at their FMR of 0.1 %) and
    // judged on the set left out. Equal figures mean the scores keep their
    // meaning from one sensor to another.
    if (sets.size() >= 2) {
        std::printf("\n== leave one set out (9052 vs 9052): threshold chosen on the other sets, errors on this one\n");
        std::printf("    %-14s %9s %16s %9s %18s\n", "set", "EER thr.", "FMR / FNMR there", "0.1% thr.",
                    "FMR / FNMR there");
        double sumHalf = 0, worstFmr = 0;
        for (std::size_t out = 0; out < sets.size(); ++out) {
            std::vector<int> gen, imp;
            for (std::size_t i = 0; i < sets.size(); ++i)
                if (i != out) {
                    gen.insert(gen.end(), sets[i].gen[K9052].begin(), sets[i].gen[K9052].end());
                    imp.insert(imp.end(), sets[i].imp[K9052].begin(), sets[i].imp[K9052].end());
                }
            const int te = rates(gen, imp).eerThreshold, t01 = thresholdAtFmr(imp, 0.001);
            const SetResult &s = sets[out];
            const double fa = fmrAt(s.imp[K9052], te), fr = fnmrAt(s.gen[K9052], te);
            const double fa01 = fmrAt(s.imp[K9052], t01), fr01 = fnmrAt(s.gen[K9052], t01);
            std::printf("    %-14s %9d %7.2f / %5.2f %% %9d %8.3f / %5.2f %%\n", s.name.c_str(), te, 100 * fa,
                        100 * fr, t01, 100 * fa01, 100 * fr01);
            sumHalf += (fa + fr) / 2;
            worstFmr = std::max(worstFmr, fa01);
        }
        std::printf("    mean half total error at the chosen EER threshold %.2f %%; highest FMR at the chosen"
                    " 0.1 %% threshold %.3f %%\n",
                    100 * sumHalf / double(sets.size()), 100 * worstFmr);
    }

    // The rate of each kind over the large prints of every set, where the
    // comparisons cost most.
    if (!quick) {
        std::vector<const std::vector<std::vector<std::uint8_t>> *> all;
        for (const SetResult &s : sets)
            all.push_back(&s.records);
        const LargePool pool = largePool(all);
        std::printf("\n== large prints: %zu templates with at least %d minutiae, pooled from every set;"
                    " %zu ordered pairs\n",
                    pool.records.size(), kLargeMinutiae, pool.pairs.size());
        if (!pool.pairs.empty()) {
            std::printf("    minutiae per template min %d, mean %.1f, max %d\n",
                        *std::min_element(pool.counts.begin(), pool.counts.end()),
                        double(std::accumulate(pool.counts.begin(), pool.counts.end(), 0L)) /
                            double(pool.counts.size()),
                        *std::max_element(pool.counts.begin(), pool.counts.end()));
            std::printf("    comparisons per second (best of %d rounds):", reps);
            for (int k = 0; k < KindCount; ++k)
                std::printf("%s %s %.0f", k ? "," : "", kKindName[k],
                            comparisonsPerSecond(pool.pairs, reps, [&](int a, int b) {
                                const std::uint8_t *ra = pool.records[std::size_t(a)];
                                const std::uint8_t *rb = pool.records[std::size_t(b)];
                                return k == K9052        ? compare9052vs9052(ra, rb)
                                       : k == K404vs9052 ? compare404vs9052(ra + kCompactOffset, rb)
                                                         : compare404vs404(ra + kCompactOffset, rb + kCompactOffset);
                            }));
            std::printf("\n");
        }
    }

    // One line per set, the figures the goals are stated in.
    std::printf("\n== summary\n");
    std::printf("  %-14s %5s %7s %7s %11s %11s %14s %14s", "set", "no t.", "EER9052", "EER404", "FNMR@1%",
                "FNMR@0.1%", "L4 FA/FR 9052", "L4 FA/FR 404");
    if (!quick)
        std::printf(" %9s %9s %9s %8s", "9052/s", "404v9052/s", "404v404/s", "extr.ms");
    std::printf("\n");
    auto line = [&](const char *name, int without, const std::array<std::vector<int>, KindCount> &gen,
                    const std::array<std::vector<int>, KindCount> &imp, const SetResult *s) {
        const Rates r9 = rates(gen[K9052], imp[K9052]);
        const Rates r4 = quick ? Rates{} : rates(gen[K404vs9052], imp[K404vs9052]);
        const int t9 = thresholdForLevel(LevelKind::Full9052, 4), t4 = thresholdForLevel(LevelKind::Compact404, 4);
        std::printf("  %-14s %5d %6.2f%% ", name, without, 100 * r9.eer);
        if (quick)
            std::printf("%7s", "-");
        else
            std::printf("%6.2f%%", 100 * r4.eer);
        std::printf(" %10.2f%% %10.2f%% %6.3f/%5.2f%% ", 100 * r9.fnmrAt1, 100 * r9.fnmrAt01,
                    100 * fmrAt(imp[K9052], t9), 100 * fnmrAt(gen[K9052], t9));
        if (quick)
            std::printf("%14s", "-");
        else
            std::printf("%6.3f/%5.2f%%", 100 * fmrAt(imp[K404], t4), 100 * fnmrAt(gen[K404], t4));
        if (!quick && s)
            std::printf(" %9.0f %9.0f %9.0f %8.2f", s->perSecond[K9052], s->perSecond[K404vs9052],
                        s->perSecond[K404], s->extractMs);
        std::printf("\n");
    };
    int without = 0;
    for (const SetResult &s : sets) {
        line(s.name.c_str(), s.withoutTemplate, s.gen, s.imp, &s);
        without += s.withoutTemplate;
    }
    line("all", without, allGen, allImp, nullptr);
    return 0;
}
