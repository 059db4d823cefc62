/*
 * Builds enrolment results from fingerprint feature records. For three captures, the qualities are
 * adjusted and classed, and the captures are compared in pairs with the enrolment parameters. When
 * every pair reaches the class threshold, the capture with the largest weight becomes the base,
 * and fuse carries minutiae of the other two into it using the alignment each comparison reported
 * in its MatchDetail. For six records, every pair is scored and chooseTwoOfSix picks two whose
 * matches together cover the rest.
 */
#include "match/enroll.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "extract/extract.h"
#include "match/compare.h"

namespace pelorin {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A fused list holds at most 99 minutiae: a template of 100 would be
// refused by every comparison.
constexpr int kFusedCap = 99;
// Score a pair of the six records must reach in chooseTwoOfSix to count as a match.
constexpr int kMatchScore = 2000;

// Result of one enrolment comparison: the two halves of the matcher's word, and the alignment and
// pair list that fuse reads later.
struct Pairing {
    int score = 0;
    int pairs = 0;
    MatchDetail detail;
};

// Counts above 99 read as 0, so a record that no comparison would accept adds no minutiae to the
// quality rules.
int recordCount(const std::uint8_t *record)
{
    const int n = templateCount9052(record);
    return n <= 99 ? n : 0;
}

// An invalid record leaves score 0, pairs 0 and a default detail, so the comparison fails any
// class threshold and fuse skips it as unaligned.
Pairing compareRecords(const std::uint8_t *x, const std::uint8_t *y)
{
    Pairing r;
    if (!valid9052(x) || !valid9052(y))
        return r;
    const std::uint32_t w = matchFull(x, y, kEnrolParams, &r.detail);
    // The upper 16 bits hold the score and the lower 16 the pair count.
    r.score = int(w >> 16);
    r.pairs = int(w & 0xFFFF);
    return r;
}

// Minutia word of a position and key (direction = 360 - key).
std::uint32_t wordOf(int row, int col, int key)
{
    Minutia x;
    x.row = row;
    x.column = col;
    // Normalised into 0..359: key 90 gives 270, key 0 gives 0, and key 400 gives 320.
    x.direction = ((360 - key) % 360 + 360) % 360;
    return packMinutia(x);
}

} // namespace

void adjustQualities(std::array<int, 3> &quality, const std::array<int, 3> &minutiae)
{
    // Raising happens before the sparse test, so a quality of 20 becomes 45 and is not lowered
    // afterwards.
    for (int &q : quality)
        if (q < 25)
            q += 25;
    const bool sparse = std::all_of(minutiae.begin(), minutiae.end(), [](int n) { return n <= 20; });
    if (!sparse)
        return;
    // Example: {20, 80, 60} with minutiae {18, 20, 15} becomes {45, 80, 60} and then {45, 30, 35}.
    for (int &q : quality) {
        if (q > 75)
            q -= 50;
        else if (q >= 51)
            q -= 25;
    }
}

int qualityClass(const std::array<int, 3> &quality)
{
    // Integer mean, so {80, 70, 60} gives 70, class 1, and threshold 2800.
    const int mean = (quality[0] + quality[1] + quality[2]) / 3;
    return mean > 75 ? 0 : mean > 50 ? 1 : 2;
}

int classThreshold(int cls)
{
    return cls == 0 ? 3200 : cls == 1 ? 2800 : 2400;
}

std::array<long long, 3> fusionWeights(const std::array<int, 3> &quality,
                                       const std::array<int, 3> &areaPercent,
                                       const std::array<int, 3> &pairs,
                                       const std::array<int, 3> &minutiae)
{
    const long long total = (long long)minutiae[0] + minutiae[1] + minutiae[2];
    // Pairs of the two comparisons each capture took part in.
    const std::array<long long, 3> involved = {pairs[0] + pairs[1], pairs[0] + pairs[2],
                                               pairs[1] + pairs[2]};
    std::array<long long, 3> w{};
    for (int i = 0; i < 3; ++i) {
        // Each capture's share of all minutiae, in whole percent. Example: minutiae {30, 40, 50}
        // and pairs {20, 10, 15} give involved {30, 35, 25} and shares {25, 29, 20}. A capture
        // with quality 80 and area 40 and a share of 25 then weighs 3000.
        const long long share = total > 0 ? involved[std::size_t(i)] * 100 / total : 0;
        w[std::size_t(i)] = (quality[std::size_t(i)] + areaPercent[std::size_t(i)]) * share;
    }
    return w;
}

int fusionBase(const std::array<long long, 3> &weights)
{
    int best = 0;
    // The strict comparison keeps the lower index on a tie.
    for (int i = 1; i < 3; ++i)
        if (weights[std::size_t(i)] > weights[std::size_t(best)])
            best = i;
    return best;
}

bool hasEmptyHalfPlane(const int *bearings, int count)
{
    if (count <= 1)
        return true;
    std::vector<int> b(bearings, bearings + count);
    for (int &v : b)
        v = ((v % 360) + 360) % 360;
    std::sort(b.begin(), b.end());
    // The gap across 0 degrees. Example: {-90, 10, 80} sorts to {10, 80, 270}, giving a wrap gap
    // of 100 and inner gaps of 70 and 190. The result is 190, so the half plane is empty.
    int gap = b.front() + 360 - b.back();
    for (std::size_t i = 1; i < b.size(); ++i)
        gap = std::max(gap, b[i] - b[i - 1]);
    return gap >= 180;
}

int extentAreaPercent(const std::uint8_t *t9052)
{
    const int n = templateCount9052(t9052);
    // A count out of range gives 0 instead of reading past the records.
    if (n < 1 || n > kMaxRecords)
        return 0;
    const std::uint32_t rows = loadWord(t9052 + 76 * n + 1444);
    const std::uint32_t cols = loadWord(t9052 + 76 * n + 1448);
    // Each word is read as a lower bound in its upper half and an upper bound in its lower half. A
    // reversed box counts as zero span.
    const int rowSpan = std::max(0, int(rows & 0xFFFF) - int(rows >> 16));
    const int colSpan = std::max(0, int(cols & 0xFFFF) - int(cols >> 16));
    // The product is taken in 64 bits before the division, so large spans do not overflow.
    return int((long long)rowSpan * colSpan * 100 / kMatchImagePixels);
}

namespace {

// Carries the minutiae of the other captures that lie outside the region
// the base covers into the base's frame, and builds the fused record.
int fuse(const std::array<const std::uint8_t *, 3> &records, const std::array<Pairing, 3> &cmp,
         int base, std::uint8_t *fused)
{
    // The three unpacked templates go on the heap, as the working space does in the comparisons.
    auto tpl = std::make_unique<std::array<MatchTemplate, 3>>();
    for (int i = 0; i < 3; ++i)
        loadTemplate9052(records[std::size_t(i)], (*tpl)[std::size_t(i)]);
    const MatchTemplate &bt = (*tpl)[std::size_t(base)];

    struct Fused {
        int row, col, key;
    };
    std::vector<Fused> list;
    // The base's own minutiae come first and keep their positions. The cap applies to them as
    // well.
    for (int i = 0; i < bt.count && int(list.size()) < kFusedCap; ++i)
        list.push_back({bt.m[i].row, bt.m[i].col, bt.m[i].key});

    for (int c = 0; c < 3; ++c) {
        if (c == base)
            continue;
        const MatchTemplate &ct = (*tpl)[std::size_t(c)];
        // Comparisons are stored for (1,2), (1,3), (2,3): the first
        // capture of each is mapped onto the second.
        const int lo = std::min(c, base), hi = std::max(c, base);
        // Capture pair (0,1) maps to entry 0, (0,2) to entry 1, and (1,2) to entry 2.
        const Pairing &p = cmp[std::size_t(lo == 0 ? hi - 1 : 2)];
        const MatchDetail &d = p.detail;
        // Without an alignment there is no frame to carry this capture into, so it adds nothing.
        if (!d.aligned)
            continue;
        const bool forward = c == lo;   // detail maps c onto the base
        const double th = d.angle * kPi / 180.0;
        const double cs = std::cos(th), sn = std::sin(th);
        std::vector<bool> paired(std::size_t(ct.count), false);
        std::vector<int> pairedIdx;
        for (int n = 0; n < d.pairCount; ++n) {
            // Each minutia index of this capture that the comparison paired is recorded once.
            // Paired minutiae are already represented in the base.
            const int idx = forward ? d.pairs[n].a : d.pairs[n].b;
            if (idx < ct.count && !paired[std::size_t(idx)]) {
                paired[std::size_t(idx)] = true;
                pairedIdx.push_back(idx);
            }
        }
        std::vector<int> bearings(pairedIdx.size());
        for (int j = 0; j < ct.count && int(list.size()) < kFusedCap; ++j) {
            if (paired[std::size_t(j)])
                continue;
            const MatchMinutia &m = ct.m[j];
            for (std::size_t q = 0; q < pairedIdx.size(); ++q) {
                const MatchMinutia &o = ct.m[pairedIdx[q]];
                // Bearing in whole degrees, in -180..180, from m towards each paired minutia.
                bearings[q] = int(std::floor(std::atan2(double(o.row - m.row), double(o.col - m.col)) *
                                             180.0 / kPi));
            }
            // Only a minutia outside, or on the edge of, the convex hull of the paired minutiae is
            // carried, because the base is taken to cover the inside. With no pairs every unpaired
            // minutia qualifies.
            if (!hasEmptyHalfPlane(bearings.data(), int(bearings.size())))
                continue;
            double x, y;
            int key;
            if (forward) {
                // Forward: rotate by the angle, then translate. The else branch undoes this by
                // translating back and then applying the inverse rotation.
                x = cs * m.col - sn * m.row + d.dx;
                y = sn * m.col + cs * m.row + d.dy;
                key = m.key + int(std::lround(d.angle));
            } else {
                const double u = m.col - d.dx, v = m.row - d.dy;
                x = cs * u + sn * v;
                y = -sn * u + cs * v;
                key = m.key - int(std::lround(d.angle));
            }
            const int row = int(std::lround(y)), col = int(std::lround(x));
            // Minutiae that land outside the image frame after the transform are dropped.
            if (row < 0 || row >= kMatchImageRows || col < 0 || col >= kMatchImageCols)
                continue;
            key = ((key % 360) + 360) % 360;
            // A minutia already carried from the other capture is not
            // added twice.
            bool duplicate = false;
            for (const Fused &f : list) {
                const int dr = f.row - row, dc = f.col - col;
                int da = std::abs(f.key - key) % 360;
                da = da > 180 ? 360 - da : da;
                // Within 8 pixels (a squared distance of 64) and within 30 degrees, counting the
                // turn the short way round.
                if (dr * dr + dc * dc <= 64 && da <= 30) {
                    duplicate = true;
                    break;
                }
            }
            if (!duplicate)
                list.push_back({row, col, key});
        }
    }

    std::uint32_t words[kMaxRecords];
    const int n = int(list.size());
    for (int i = 0; i < n; ++i)
        words[i] = wordOf(list[std::size_t(i)].row, list[std::size_t(i)].col,
                          list[std::size_t(i)].key);
    writeFeatureRecord(words, n, nullptr, fused);
    // The base's own records keep their orientation samples.
    const int built = templateCount9052(fused);
    const std::uint8_t *src = records[std::size_t(base)];
    const int srcCount = recordCount(src);
    // Fused records whose first word equals a record of the base take that record's 32 bytes from
    // offset 44. The first equal word found wins, and carried minutiae keep what
    // writeFeatureRecord wrote.
    for (int i = 0; i < built; ++i) {
        std::uint8_t *rec = fused + 4 + kRecordBytes * i;
        const std::uint32_t w0 = loadWord(rec);
        for (int k = 0; k < srcCount; ++k) {
            const std::uint8_t *srec = src + 4 + kRecordBytes * k;
            if (loadWord(srec) == w0) {
                std::memcpy(rec + 44, srec + 44, 32);
                break;
            }
        }
    }
    return n;
}

} // namespace

int enrollFromRecords(const std::array<const std::uint8_t *, 3> &records,
                      const std::array<int, 3> &extractionQuality,
                      const std::array<std::uint8_t *, 3> &out, std::uint8_t *fused,
                      SingleEnrolTrace *trace)
{
    std::array<int, 3> quality = extractionQuality;
    std::array<int, 3> minutiae{};
    for (int i = 0; i < 3; ++i)
        minutiae[std::size_t(i)] = recordCount(records[std::size_t(i)]);
    adjustQualities(quality, minutiae);
    const int cls = qualityClass(quality);
    const int threshold = classThreshold(cls);

    // Entry order 1-2, 1-3, 2-3 is relied on by fuse and fusionWeights.
    std::array<Pairing, 3> cmp;
    cmp[0] = compareRecords(records[0], records[1]);
    cmp[1] = compareRecords(records[0], records[2]);
    cmp[2] = compareRecords(records[1], records[2]);

    // The three records go out whatever follows; copy through a buffer in
    // case a caller passes the same buffer in and out.
    for (int i = 0; i < 3; ++i)
        if (out[std::size_t(i)] != records[std::size_t(i)])
            std::memmove(out[std::size_t(i)], records[std::size_t(i)], kRecordSize);

    if (trace) {
        trace->quality = quality;
        trace->minutiae = minutiae;
        trace->qualityClass = cls;
        for (int i = 0; i < 3; ++i) {
            trace->scores[std::size_t(i)] = cmp[std::size_t(i)].score;
            trace->pairs[std::size_t(i)] = cmp[std::size_t(i)].pairs;
        }
    }

    // A mismatch takes precedence over low quality. The captures are compared even in class 2.
    int result = 0;
    for (const Pairing &p : cmp)
        if (p.score < threshold)
            result = -2;
    if (result == -2 || cls == 2) {
        if (fused)
            std::memset(fused, 0, kRecordSize);
        // Here -2 becomes the public 0, and class 2 alone gives -1.
        return result == -2 ? 0 : -1;
    }

    std::array<int, 3> area{};
    for (int i = 0; i < 3; ++i)
        area[std::size_t(i)] = extentAreaPercent(records[std::size_t(i)]);
    // Area and weights are computed only once the captures are known to match.
    const auto weights = fusionWeights(quality, area, {cmp[0].pairs, cmp[1].pairs, cmp[2].pairs},
                                       minutiae);
    const int base = fusionBase(weights);
    const int n = fuse(records, cmp, base, fused);
    if (trace) {
        trace->base = base + 1;
        trace->fusedCount = n;
    }
    // The base is returned numbered from 1, matching the trace.
    return base + 1;
}

int enrollSingle(const std::uint8_t *image1, const std::uint8_t *image2, const std::uint8_t *image3,
                 std::uint8_t *out1, std::uint8_t *out2, std::uint8_t *out3, std::uint8_t *fused)
{
    const std::array<const std::uint8_t *, 3> images = {image1, image2, image3};
    // All three extracted records share one heap buffer and are only inputs. The outputs are
    // copied from them.
    auto buf = std::make_unique<std::array<std::uint8_t, 3 * kRecordSize>>();
    std::array<int, 3> quality{};
    std::array<const std::uint8_t *, 3> records{};
    for (int i = 0; i < 3; ++i) {
        std::uint8_t *rec = buf->data() + i * kRecordSize;
        const Extraction e = extractFeaturesDetailed(images[std::size_t(i)], rec, nullptr);
        quality[std::size_t(i)] = e.quality;
        records[std::size_t(i)] = rec;
    }
    return enrollFromRecords(records, quality, {out1, out2, out3}, fused);
}

// C counts the other records each one matches, and rowSum adds up its scores against them. The
// diagonal is ignored.
int chooseTwoOfSix(const std::array<std::array<int, 6>, 6> &S)
{
    std::array<int, 6> C{};
    std::array<long long, 6> rowSum{};
    std::array<std::array<bool, 6>, 6> match{};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            if (i == j)
                continue;
            const int s = S[std::size_t(i)][std::size_t(j)];
            match[std::size_t(i)][std::size_t(j)] = s >= kMatchScore;
            C[std::size_t(i)] += s >= kMatchScore;
            rowSum[std::size_t(i)] += s;
        }
    // Largest row sum among the records allowed; the first in number order
    // wins a tie, and a search over all-zero sums yields record 1.
    auto largest = [&](auto allowed) {
        int best = -1;
        for (int i = 0; i < 6; ++i)
            if (allowed(i) && (best < 0 || rowSum[std::size_t(i)] > rowSum[std::size_t(best)]))
                best = i;
        // A choice among all-zero sums, or with no record allowed, falls back to record 1.
        if (best < 0 || rowSum[std::size_t(best)] == 0)
            return 0;
        return best;
    };
    int full = 0;
    for (int c : C)
        full += c == 5;
    int a = 0, b = 0;
    // Two or more records match all five others: the two of them with the largest row sums.
    if (full >= 2) {
        a = largest([&](int i) { return C[std::size_t(i)] == 5; });
        b = largest([&](int i) { return i != a && C[std::size_t(i)] == 5; });
    } else if (full == 1) {
        // One record matches all five: it is a, and b is the best of the others that have the
        // highest remaining count.
        a = largest([&](int i) { return C[std::size_t(i)] == 5; });
        int D = 0;
        for (int i = 0; i < 6; ++i)
            if (i != a)
                D = std::max(D, C[std::size_t(i)]);
        b = largest([&](int i) { return i != a && C[std::size_t(i)] == D; });
    } else {
        const int D = *std::max_element(C.begin(), C.end());
        a = largest([&](int i) { return C[std::size_t(i)] == D; });
        std::array<bool, 6> reaches{};
        bool any = false;
        for (int j = 0; j < 6; ++j) {
            if (j == a)
                continue;
            int covered = 0;
            // covered counts how many of the five records other than a are matched by a or by j. j
            // itself counts only when a matches it, so 5 means together they match everything.
            for (int r = 0; r < 6; ++r)
                if (r != a && (match[std::size_t(a)][std::size_t(r)] || match[std::size_t(j)][std::size_t(r)]))
                    ++covered;
            reaches[std::size_t(j)] = covered >= 5;
            any = any || covered >= 5;
        }
        if (!any)
            return 0;
        b = largest([&](int i) { return reaches[std::size_t(i)]; });
    }
    // a and b are zero-based here. Example: a = 2 and b = 4 give 35.
    return 10 * (a + 1) + (b + 1);
}

int enrollMulti(const std::array<const std::uint8_t *, 3> &stored,
                const std::array<const std::uint8_t *, 3> &images, std::uint8_t *chosen1,
                std::uint8_t *chosen2)
{
    auto buf = std::make_unique<std::array<std::uint8_t, 3 * kRecordSize>>();
    std::array<const std::uint8_t *, 6> rec{};
    for (int i = 0; i < 3; ++i) {
        rec[std::size_t(i)] = stored[std::size_t(i)];
        std::uint8_t *r = buf->data() + i * kRecordSize;
        // Records 4 to 6 come from the images and records 1 to 3 are the stored ones. Numbering in
        // the result follows this order.
        extractFeatures(images[std::size_t(i)], r);
        rec[std::size_t(3 + i)] = r;
    }
    std::array<std::array<int, 6>, 6> S{};
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j) {
            // Each unordered pair is compared once and mirrored, so S is symmetric with a zero
            // diagonal.
            const int s = compareRecords(rec[std::size_t(i)], rec[std::size_t(j)]).score;
            S[std::size_t(i)][std::size_t(j)] = S[std::size_t(j)][std::size_t(i)] = s;
        }
    const int result = chooseTwoOfSix(S);
    if (result == 0) {
        std::memset(chosen1, 0, kRecordSize);
        std::memset(chosen2, 0, kRecordSize);
        return 0;
    }
    // Copy through a buffer: a chosen record may be a caller's buffer that
    // is also an output.
    auto first = std::make_unique<std::array<std::uint8_t, kRecordSize>>();
    auto second = std::make_unique<std::array<std::uint8_t, kRecordSize>>();
    // The tens digit selects the first record and the units digit the second, both numbered from
    // 1: 35 gives rec[2] and rec[4].
    std::memcpy(first->data(), rec[std::size_t(result / 10 - 1)], kRecordSize);
    std::memcpy(second->data(), rec[std::size_t(result % 10 - 1)], kRecordSize);
    std::memcpy(chosen1, first->data(), kRecordSize);
    std::memcpy(chosen2, second->data(), kRecordSize);
    return result;
}

} // namespace pelorin
