// Comparison: validation, conversion of compact templates, the matcher on
// synthetic fingers (the same finger seen again, and different fingers).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "biopelorin.h"
#include "match/compare.h"
#include "match/matcher.h"
#include "match/security.h"
#include "match/tuning.h"
#include "test_support.h"

using namespace pelorin;
using test::Bytes;

namespace {

class Comparison : public ::testing::Test {
protected:
    void SetUp() override { resetSecurityLevels(); }
    void TearDown() override { resetSecurityLevels(); }
};

Bytes withCount404(Bytes t, std::uint32_t count)
{
    storeWord(t.data(), count);
    return t;
}

Bytes withCount9052(Bytes t, std::uint32_t count)
{
    const std::uint32_t header = loadWord(t.data());
    storeWord(t.data(), (count << 16) | (header & 0xFFFF));
    return t;
}

// The comparison forms the pairing tests set side by side: 0 the widest
// lanes the processor has (the default), 1 256-bit lanes, 2 16-byte lanes,
// 3 16-byte lanes without the seed screening, 4 the widest lanes without
// the partners kept from the seed search.
void useForm(int form)
{
    tuning().screenSeeds = form != 3;
    tuning().wideLanes = form < 2 || form == 4;
    tuning().widestLanes = form == 0 || form == 4;
    tuning().keepPartners = form != 4;
}

// The result words of one pair of prints in the three kinds: 9052 against
// 9052, 404 against 9052 and 404 against 404 (a and b each in both forms).
std::array<std::uint32_t, 3> wordsOfEveryKind(const Bytes &fullA, const Bytes &fullB, const Bytes &compactA,
                                              const Bytes &compactB, const MatchParams &p)
{
    return {matchFull(fullA.data(), fullB.data(), p), matchCompactFull(compactA.data(), fullB.data(), p),
            matchCompact(compactA.data(), compactB.data(), p)};
}

TEST_F(Comparison, CountsOutOfRangeAreRefusedByEveryEntry)
{
    std::mt19937 rng(1);
    const auto f = test::randomFinger(rng, 30);
    const Bytes t404 = test::template404(f), t9052 = test::template9052(f);
    struct Case {
        std::uint32_t count404;
        std::uint32_t count9052;
        bool refused;
    };
    const Case cases[] = {
        {99, 99, false}, {100, 30, true}, {30, 100, true}, {0xFFFFFFFFu, 30, true},
        {30, 0xFFFF, true}, {0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count404 << " / " << c.count9052);
        const Bytes a = withCount404(t404, c.count404);
        const Bytes b = withCount9052(t9052, c.count9052);
        const int r404 = CompareFt404vs404(a.data(), t404.data());
        const int r404r = CompareFt404vs404(t404.data(), a.data());
        const int rMixed = CompareFt404vs9052(a.data(), b.data());
        const int rFull = CompareFt9052vs9052(b.data(), t9052.data());
        const int rFullR = CompareFt9052vs9052(t9052.data(), b.data());
        if (c.count404 >= 100) {
            EXPECT_EQ(r404, -1);
            EXPECT_EQ(r404r, -1);
            EXPECT_EQ(rMixed, -1);
        } else {
            EXPECT_GE(r404, 0);
            EXPECT_GE(r404r, 0);
        }
        if (c.count9052 > 99) {
            EXPECT_EQ(rMixed, -1);
            EXPECT_EQ(rFull, -1);
            EXPECT_EQ(rFullR, -1);
        } else {
            EXPECT_GE(rFull, 0);
            EXPECT_GE(rFullR, 0);
        }
        if (!c.refused)
            EXPECT_GE(rMixed, 0);
    }
    EXPECT_EQ(CompareFt9052vs9052(nullptr, t9052.data()), -1);
    EXPECT_EQ(CompareFt404vs404(t404.data(), nullptr), -1);
}

TEST_F(Comparison, EmptyTemplatesMatchNothing)
{
    std::mt19937 rng(2);
    const auto f = test::randomFinger(rng, 30);
    const Bytes zero9052(kTemplateSize, 0), zero404(kCompactSize, 0);
    EXPECT_EQ(CompareFt9052vs9052(zero9052.data(), test::template9052(f).data()), 0);
    EXPECT_EQ(CompareFt9052vs9052(zero9052.data(), zero9052.data()), 0);
    EXPECT_EQ(CompareFt404vs404(zero404.data(), test::template404(f).data()), 0);
    // Five minutiae are too few for a full template: its header stays 0.
    const auto few = std::vector<Minutia>(f.begin(), f.begin() + 5);
    EXPECT_EQ(CompareFt404vs9052(test::template404(few).data(), test::template9052(f).data()), 0);
}

TEST_F(Comparison, IdenticalTemplatesPairEveryMinutia)
{
    std::mt19937 rng(3);
    const auto f = test::randomFinger(rng, 35);
    const Bytes t = test::template9052(f);
    MatchDetail d;
    const std::uint32_t w = matchFull(t.data(), t.data(), kEnrolParams, &d);
    EXPECT_EQ(int(w & 0xFFFF), 35);
    EXPECT_GE(int(w >> 16), thresholdForLevel(LevelKind::Full9052, 7));
    EXPECT_NEAR(d.angle, 0.0, 0.5);
    EXPECT_NEAR(d.dx, 0.0, 0.5);
    EXPECT_NEAR(d.dy, 0.0, 0.5);
}

// The same finger seen again (rotated, shifted, minutiae lost and added)
// against different fingers, through all three entries.
TEST_F(Comparison, SameFingerAcceptedDifferentFingersRefused)
{
    std::mt19937 rng(4);
    int genuine404 = 0, genuineMixed = 0, genuineFull = 0, impostor = 0, trials = 0;
    for (int t = 0; t < 30; ++t) {
        const auto f = test::randomFinger(rng, 35 + t % 20);
        std::uniform_real_distribution<double> angle(-25, 25);
        std::uniform_int_distribution<int> shift(-30, 30);
        const auto g = test::reimpress(f, rng, angle(rng), shift(rng), shift(rng), 3, 8, 6);
        const auto other = test::randomFinger(rng, 40);
        ++trials;
        genuine404 += CompareFt404vs404(test::template404(f).data(), test::template404(g).data()) > 0;
        genuineMixed += CompareFt404vs9052(test::template404(f).data(), test::template9052(g).data()) > 0;
        genuineFull += CompareFt9052vs9052(test::template9052(f).data(), test::template9052(g).data()) > 0;
        impostor += CompareFt9052vs9052(test::template9052(f).data(), test::template9052(other).data()) > 0;
        impostor += CompareFt404vs404(test::template404(f).data(), test::template404(other).data()) > 0;
    }
    EXPECT_GE(genuine404, trials * 9 / 10);
    EXPECT_GE(genuineMixed, trials * 9 / 10);
    EXPECT_GE(genuineFull, trials * 9 / 10);
    EXPECT_EQ(impostor, 0);
}

// With orientation samples the descriptor test takes part; the same finger
// must still be found, rotated with its orientation field.
TEST_F(Comparison, OrientationSamplesAgreeUnderRotation)
{
    std::mt19937 rng(5);
    int accepted = 0;
    for (int t = 0; t < 10; ++t) {
        const double angle = -20 + 4 * t;
        const auto f = test::randomFinger(rng, 40);
        const auto g = test::reimpress(f, rng, angle, 5, -5, 2, 5, 4);
        const DegreeMap df = test::syntheticDegrees(0), dg = test::syntheticDegrees(angle);
        const Bytes a = test::template9052(f, &df), b = test::template9052(g, &dg);
        accepted += CompareFt9052vs9052(a.data(), b.data()) > 0;
    }
    EXPECT_GE(accepted, 9);
}

// A finger laid on the sensor turned beyond the 30-degree key window (up to
// twice that) is still found, with and without orientation samples;
// different fingers are not accepted through the wider search.
TEST_F(Comparison, FingersTurnedFurtherThanTheKeyWindowAreFound)
{
    std::mt19937 rng(6);
    const double angles[] = {-50, -45, -40, -35, 35, 40, 45, 50};
    int full = 0, compact = 0, impostor = 0, trials = 0;
    for (const double angle : angles)
        for (int t = 0; t < 3; ++t) {
            const auto f = test::randomFinger(rng, 45);
            const auto g = test::reimpress(f, rng, angle, 4, -4, 2, 4, 3);
            const DegreeMap df = test::syntheticDegrees(0), dg = test::syntheticDegrees(angle);
            ++trials;
            full += CompareFt9052vs9052(test::template9052(f, &df).data(), test::template9052(g, &dg).data()) > 0;
            compact += CompareFt404vs404(test::template404(f).data(), test::template404(g).data()) > 0;
            const auto other = test::randomFinger(rng, 45);
            impostor += CompareFt9052vs9052(test::template9052(g, &dg).data(),
                                            test::template9052(other, &df).data()) > 0;
            impostor += CompareFt404vs404(test::template404(g).data(), test::template404(other).data()) > 0;
        }
    EXPECT_GE(full, trials * 9 / 10);
    EXPECT_GE(compact, trials * 9 / 10);
    EXPECT_EQ(impostor, 0);
}

// Records a writer could never produce (neighbour indices out of range,
// keys above 360, unsorted neighbours) are read without harm.
TEST_F(Comparison, DamagedRecordsAreReadSafely)
{
    std::mt19937 rng(6);
    const auto f = test::randomFinger(rng, 40);
    Bytes t = test::template9052(f);
    for (int i = 0; i < 40; ++i) {
        std::uint8_t *rec = t.data() + 4 + 76 * i;
        rec[36 + i % 8] = std::uint8_t(200 + i);   // neighbour index out of range
        storeWord(rec, loadWord(rec) | 0x1FF);     // key 511
        std::swap(rec[4 + 4 * (i % 7)], rec[8 + 4 * (i % 7)]);
    }
    const int r = CompareFt9052vs9052(t.data(), test::template9052(f).data());
    EXPECT_GE(r, 0);
}

// The working form of a compact template is built directly; it must be the
// one its 9052-byte conversion unpacks to, whatever the words hold:
// crowded and repeated positions, direction 0 (key 360), fields beyond
// their range, bits above the fields, the smallest and largest counts.
TEST(CompactWorkingForm, EqualsTheUnpackedConversion)
{
    struct Case {
        const char *name;
        int count;
        int spread;          // positions within this many pixels
        std::uint32_t extra; // or-ed into every word
    };
    const Case cases[] = {{"typical", 33, 288, 0},     {"crowded", 60, 20, 0},   {"fewest", 9, 288, 0},
                          {"most", 99, 288, 0},        {"too few", 8, 288, 0},   {"repeated", 40, 3, 0},
                          {"upper bits", 30, 288, 0xF8000000u}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(std::uint32_t(c.count * 7 + c.spread));
        Bytes t404(kCompactSize, 0);
        storeWord(t404.data(), std::uint32_t(c.count));
        std::vector<std::uint32_t> words;
        for (int i = 0; i < c.count; ++i) {
            const std::uint32_t row = rng() % std::uint32_t(std::min(c.spread, 288));
            const std::uint32_t col = rng() % std::uint32_t(std::min(c.spread, 352));
            // Directions 0 and beyond 359 now and then.
            const std::uint32_t dir = i % 11 == 0 ? 0 : i % 13 == 0 ? 360 + rng() % 152 : rng() % 360;
            const std::uint32_t w = row | (col << 9) | (dir << 18) | c.extra;
            storeWord(t404.data() + 4 + 4 * i, w);
            words.push_back(w & 0x07FFFFFFu);
        }
        auto direct = std::make_unique<MatchTemplate>();
        auto unpacked = std::make_unique<MatchTemplate>();
        loadTemplate404(t404.data(), *direct);
        Bytes t9052(kTemplateSize);
        buildTemplate(words.data(), c.count, nullptr, t9052.data());
        loadTemplate9052(t9052.data(), *unpacked);
        ASSERT_EQ(direct->count, unpacked->count);
        EXPECT_EQ(direct->hasSamples, unpacked->hasSamples);
        EXPECT_EQ(direct->rowMin, unpacked->rowMin);
        EXPECT_EQ(direct->rowMax, unpacked->rowMax);
        EXPECT_EQ(direct->colMin, unpacked->colMin);
        EXPECT_EQ(direct->colMax, unpacked->colMax);
        for (int i = 0; i < direct->count; ++i) {
            const MatchMinutia &x = direct->m[i], &y = unpacked->m[i];
            EXPECT_EQ(x.key, y.key) << i;
            EXPECT_EQ(x.row, y.row) << i;
            EXPECT_EQ(x.col, y.col) << i;
            EXPECT_EQ(x.hasSamples, y.hasSamples) << i;
            EXPECT_EQ(x.neighboursSorted, y.neighboursSorted) << i;
            ASSERT_EQ(x.neighbourCount, y.neighbourCount) << i;
            for (int u = 0; u < kNeighbours; ++u) {
                EXPECT_EQ(x.laneDistance[u], y.laneDistance[u]) << i << ' ' << u;
                EXPECT_EQ(x.laneBearing[u], y.laneBearing[u]) << i << ' ' << u;
                EXPECT_EQ(x.laneRelKey[u], y.laneRelKey[u]) << i << ' ' << u;
                if (u < x.neighbourCount)
                    EXPECT_EQ(x.nb[u].index, y.nb[u].index) << i << ' ' << u;
            }
            EXPECT_EQ(0, std::memcmp(x.inner, y.inner, sizeof x.inner)) << i;
            EXPECT_EQ(0, std::memcmp(x.outer, y.outer, sizeof x.outer)) << i;
            EXPECT_EQ(direct->byKey[i], unpacked->byKey[i]) << i;
            EXPECT_EQ(direct->sortedKeys[i], unpacked->sortedKeys[i]) << i;
        }
    }
}

// A compact template becomes the full template of the same minutiae,
// without orientation samples; comparisons through it agree.
TEST_F(Comparison, CompactTemplateIsConvertedToTheFullForm)
{
    std::mt19937 rng(9);
    const auto f = test::randomFinger(rng, 33);
    const auto g = test::reimpress(f, rng, -15, 12, 4, 2, 5, 5);
    auto work = std::make_unique<MatchTemplate>();
    loadTemplate404(test::template404(f).data(), *work);
    EXPECT_FALSE(work->hasSamples);
    EXPECT_EQ(work->count, 33);

    const DegreeMap degrees = test::syntheticDegrees(0);
    const Bytes withSamples = test::template9052(g, &degrees);
    const std::uint32_t mixed = matchCompactFull(test::template404(f).data(), withSamples.data(), kCompareParams);
    const std::uint32_t compact = matchCompact(test::template404(f).data(), test::template404(g).data(), kCompareParams);
    EXPECT_EQ(mixed, compact);   // the descriptor test needs samples on both sides
    EXPECT_GT(int(mixed >> 16), thresholdForLevel(LevelKind::Compact404, 4));
}

// A pairing score of 6000 or more is returned as it is; with the enrolment
// block (no early accept) the same comparison is refined.
TEST_F(Comparison, EarlyAcceptAtTheLimitOfTheBlock)
{
    std::mt19937 rng(10);
    const auto f = test::randomFinger(rng, 70);
    const auto g = test::reimpress(f, rng, 5, 3, -3, 1, 2, 0);
    const Bytes a = test::template9052(f), b = test::template9052(g);
    MatchDetail early, refined;
    const std::uint32_t w = matchFull(a.data(), b.data(), kCompareParams, &early);
    ASSERT_GE(early.pairingScore, kCompareParams[14]);
    EXPECT_EQ(int(w >> 16), early.pairingScore);
    EXPECT_EQ(int(w & 0xFFFF), early.pairingPairs);
    const std::uint32_t r = matchFull(a.data(), b.data(), kEnrolParams, &refined);
    EXPECT_GT(refined.pairingScore, early.pairingScore);   // it kept growing
    EXPECT_EQ(int(r >> 16), refined.score);
    EXPECT_GE(int(r & 0xFFFF), 60);
}

TEST_F(Comparison, ScoresAreNearlySymmetric)
{
    std::mt19937 rng(8);
    for (int t = 0; t < 10; ++t) {
        const auto f = test::randomFinger(rng, 45);
        const auto g = test::reimpress(f, rng, 12, -10, 15, 3, 10, 8);
        const Bytes a = test::template9052(f), b = test::template9052(g);
        const int ab = int(matchFull(a.data(), b.data(), kCompareParams) >> 16);
        const int ba = int(matchFull(b.data(), a.data(), kCompareParams) >> 16);
        EXPECT_LE(std::abs(ab - ba), std::max(400, std::max(ab, ba) / 5)) << ab << " vs " << ba;
    }
}

// The coarse screening may only drop a candidate pair that the exact
// screening drops too: two angles within a tolerance must stay within the
// widened tolerance on the 256-step circle, for every pair of angles (across
// 0/360 as well) and every tolerance the screening uses it for.
TEST(CoarseScreening, NoAnglesWithinATolerancePartOnTheCoarseCircle)
{
    for (int t = 1; t <= 150; ++t) {
        const int coarse = coarseTolerance(t);
        ASSERT_LE(2 * coarse, 254) << t;   // a signed byte holds the widened window
        int missed = 0;
        for (int a = 0; a < 360; ++a)
            for (int b = 0; b < 360; ++b) {
                const int d = std::abs(a - b);
                if (std::min(d, 360 - d) > t)
                    continue;
                const int steps = std::int8_t(std::uint8_t(coarseAngle(b) - coarseAngle(a)));
                missed += std::abs(steps) > coarse;
            }
        EXPECT_EQ(missed, 0) << "tolerance " << t;
    }
    EXPECT_EQ(coarseAngle(0), 0);
    EXPECT_EQ(coarseAngle(359), 255);
}

// Every form of the pairing stage (512-bit, 256-bit and 16-byte lanes,
// without the screening, and with every pair's neighbour correspondences
// weighed again whenever growth asks for them instead of those the seed
// search kept; unscreened, these fingers weigh more pairs than there is
// room to keep) gives the same result word, on fingers with many
// minutiae and with minutiae repeated at the same place and direction, whose
// neighbours choose the same partner with the same similarity (the first
// of the highest keeps it), with and without orientation samples.
TEST(PairingForms, EveryFormGivesTheSameWords)
{
    std::mt19937 rng(21);
    const DegreeMap degrees = test::syntheticDegrees(0.0);
    int compared = 0, found = 0;
    for (int round = 0; round < 40; ++round) {
        auto f = test::randomFinger(rng, 40 + round);
        // Repeated minutiae, and some one pixel apart.
        for (int r = 0; r < 2 * round; ++r) {
            Minutia twin = f[std::size_t(r * 3) % f.size()];
            twin.column += r % 3 == 0;
            f.push_back(twin);
        }
        const double angle = round % 2 ? 25.0 : -40.0;
        const auto g = test::reimpress(f, rng, angle, 6, -4, 2, 5, 5);
        const DegreeMap turned = test::syntheticDegrees(angle);
        const Bytes fa = test::template9052(f, &degrees), fb = test::template9052(g, &turned);
        const Bytes ca = test::template404(f), cb = test::template404(g);
        std::array<std::uint32_t, 3> words[5];
        for (int setting = 0; setting < 5; ++setting) {
            useForm(setting);
            words[setting] = wordsOfEveryKind(fa, fb, ca, cb, kCompareParams);
        }
        useForm(0);
        for (int setting = 1; setting < 5; ++setting)
            for (int kind = 0; kind < 3; ++kind) {
                EXPECT_EQ(words[0][kind], words[setting][kind])
                    << "round " << round << ", setting " << setting << ", kind " << kind;
                ++compared;
            }
        found += (words[0][0] >> 16) >= 2805;
    }
    EXPECT_EQ(compared, 40 * 4 * 3);
    EXPECT_GE(found, 15);   // the same finger is found (twins confuse some), so growth and the second pass ran
}

// The screening forms (512-bit, 256-bit and 16-byte lanes) and the
// comparison without screening agree under seed thresholds and neighbour
// similarities far from the usual ones: a seed then needs from one
// neighbour that passes the tests to more than a record has, and the
// forms count those neighbours each their own way. A threshold of zero
// or below (every pair a seed) is compared among the screening forms only.
TEST(PairingForms, ScreeningFormsAgreeUnderOtherSeedThresholds)
{
    struct Block {
        int seed;   // P13
        int unit;   // P11
    };
    const Block blocks[] = {{20, 100}, {100, 100}, {400, 100}, {700, 100}, {900, 100},
                            {155, 0},  {155, 37},  {-75, 100}, {-300, 100}};
    std::mt19937 rng(5);
    const DegreeMap degrees = test::syntheticDegrees(0.0);
    int compared = 0;
    for (const Block &block : blocks) {
        MatchParams p = kCompareParams;
        p[13] = block.seed;
        p[11] = block.unit;
        const bool unscreened = block.seed > 0;
        for (int round = 0; round < 6; ++round) {
            const auto f = test::randomFinger(rng, 30 + 9 * round);
            const double angle = round % 2 ? 20.0 : -10.0;
            const auto g = test::reimpress(f, rng, angle, 4, 3, 2, 5, 5);
            const DegreeMap turned = test::syntheticDegrees(angle);
            const Bytes fa = test::template9052(f, &degrees), fb = test::template9052(g, &turned);
            const Bytes ca = test::template404(f), cb = test::template404(g);
            std::array<std::uint32_t, 3> words[4];
            for (int setting = 0; setting < 4; ++setting) {
                useForm(setting);
                words[setting] = wordsOfEveryKind(fa, fb, ca, cb, p);
            }
            useForm(0);
            for (int setting = 1; setting < (unscreened ? 4 : 3); ++setting)
                for (int kind = 0; kind < 3; ++kind) {
                    EXPECT_EQ(words[0][kind], words[setting][kind])
                        << "P13 " << block.seed << ", P11 " << block.unit << ", round " << round << ", setting "
                        << setting << ", kind " << kind;
                    ++compared;
                }
        }
    }
    EXPECT_EQ(compared, 6 * 3 * (7 * 3 + 2 * 2));
}

// A comparison's working space is taken afresh each time and holds what
// the comparison before it left there: nothing of that may show. Prints of
// many sizes (so that the rows of the pair table fall elsewhere each time)
// compared in one order and then in the reverse order, each time after a
// comparison of two other prints, give the same words, for every kind.
TEST(PairingForms, NoComparisonSeesWhatTheOneBeforeLeft)
{
    std::mt19937 rng(33);
    const DegreeMap degrees = test::syntheticDegrees(0.0);
    std::vector<Bytes> full, compact;
    for (int n = 0; n < 8; ++n) {
        const auto f = test::randomFinger(rng, 15 + 12 * n);
        const auto g = test::reimpress(f, rng, n % 2 ? 20.0 : -45.0, 5, -3, 2, 4, 4);
        for (const auto *m : {&f, &g}) {
            full.push_back(test::template9052(*m, &degrees));
            compact.push_back(test::template404(*m));
        }
    }
    const int n = int(full.size());
    auto words = [&](int a, int b) {
        return wordsOfEveryKind(full[a], full[b], compact[a], compact[b], kCompareParams);
    };
    std::vector<std::array<std::uint32_t, 3>> first(std::size_t(n * n));
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            first[std::size_t(a * n + b)] = words(a, b);
    int found = 0;
    for (int a = n - 1; a >= 0; --a)
        for (int b = n - 1; b >= 0; --b) {
            words((a + 3) % n, (b + 5) % n);
            EXPECT_EQ(words(a, b), first[std::size_t(a * n + b)]) << a << " against " << b;
            found += a != b && a / 2 == b / 2 && (first[std::size_t(a * n + b)][0] >> 16) >= 2805;
        }
    EXPECT_GE(found, 8);   // impressions of one finger are found: growth and the second pass ran
}

// The written mean orientation difference of two sample sets: over the
// samples present in both, the differences folded to 0..90, the integer
// quotient; 0 when no sample counts.
int meanSampleDifference(const std::uint8_t *x, const std::uint8_t *y)
{
    int sum = 0, count = 0;
    for (int j = 0; j < kSamples; ++j)
        if (x[j] != 255 && y[j] != 255) {
            const int d = std::abs(x[j] - y[j]);
            sum += d <= 90 ? d : 180 - d;
            ++count;
        }
    return count == 0 ? 0 : sum / count;
}

// The sample test of a run of candidates keeps exactly the records whose
// mean orientation difference (both bytes present, folded to 0..90, the
// integer quotient; 0 when no pair counts) is below the limit, in their
// order, on the wide lanes and without them, over odd and even runs, for
// sets with no sample, limits at the edges of the byte arithmetic, and
// differences at the fold.
TEST(SampleScreening, KeepsExactlyTheRecordsWhoseMeanIsBelowTheLimit)
{
    auto b = std::make_unique<MatchTemplate>();
    b->count = kMaxTemplateMinutiae;
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    std::uint8_t x[kSamples];
    auto fill = [&](std::uint8_t *to, int missingShare) {
        for (int j = 0; j < kSamples; ++j)
            to[j] = int(next() % 100) < missingShare ? 255 : std::uint8_t(next() % 180);
    };
    int kept = 0, tested = 0;
    for (int round = 0; round < 60; ++round) {
        fill(x, round % 10 == 0 ? 100 : round % 3 * 30);
        for (int k = 0; k < b->count; ++k) {
            MatchMinutia &y = b->m[k];
            const int kind = int(next() % 6);
            for (int j = 0; j < kSamples; ++j)
                y.outer[j] = kind == 0 ? 255                                              // no samples
                             : kind == 1 ? x[j]                                           // the same
                             : kind == 2 && x[j] != 255 ? std::uint8_t((x[j] + 90) % 180)  // at the fold
                             : kind == 3 && x[j] != 255 ? std::uint8_t((x[j] + next() % 30) % 180)
                                                        : (next() % 4 == 0 ? 255 : std::uint8_t(next() % 180));
            std::memcpy(y.inner, y.outer, kSamples);
        }
        const int count = int(next() % kMaxTemplateMinutiae) + 1;
        std::uint8_t candidates[kMaxTemplateMinutiae];
        for (int n = 0; n < count; ++n)
            candidates[n] = std::uint8_t(next() % b->count);
        for (const int limit : {-3, 0, 1, 2, 10, 15, 45, 89, 90, 91, 92, 200, 1000}) {
            std::uint8_t expected[kMaxTemplateMinutiae];
            int expectedCount = 0;
            for (int n = 0; n < count; ++n)
                if (meanSampleDifference(x, b->m[candidates[n]].outer) < limit)
                    expected[expectedCount++] = candidates[n];
            for (const bool wide : {false, true})
                for (const bool inPlace : {false, true}) {
                    // Bytes past the run must stay as they were: the
                    // survivors may replace the run, or go to a buffer of
                    // its length, even where several are stored at once.
                    std::uint8_t run[kMaxTemplateMinutiae], out[kMaxTemplateMinutiae];
                    std::memset(run, 0xA5, sizeof run);
                    std::memset(out, 0xA5, sizeof out);
                    std::memcpy(run, candidates, std::size_t(count));
                    std::uint8_t *to = inPlace ? run : out;
                    const SampleSet set = round % 2 ? &MatchMinutia::outer : &MatchMinutia::inner;
                    const int got = agreeingSamples(x, *b, set, run, count, limit, to, wide);
                    ASSERT_EQ(got, expectedCount) << "round " << round << " limit " << limit << " wide " << wide;
                    EXPECT_TRUE(std::equal(to, to + got, expected)) << "round " << round << " limit " << limit;
                    EXPECT_TRUE(std::all_of(to + count, to + kMaxTemplateMinutiae, [](std::uint8_t v) { return v == 0xA5; }))
                        << "round " << round << " limit " << limit << " wide " << wide;
                }
            kept += expectedCount;
            tested += count;
        }
    }
    // The cases reached both outcomes.
    EXPECT_GT(kept, tested / 10);
    EXPECT_LT(kept, tested * 9 / 10);
}

// The sample test of a whole search keeps exactly the pairs whose outer
// and inner mean differences are both below their limits, in the order of
// the runs, whatever records of the first template the two pairs tested
// side by side belong to: runs of one pair, of odd and even lengths, longer
// than the sixteen pairs written at a time, several runs of one record and
// empty ones; samples missing on either side; limits at the edges.
TEST(SampleScreening, AWholeSearchKeepsThePairsOfEveryRunWhoseMeansAreBelow)
{
    auto a = std::make_unique<MatchTemplate>(), b = std::make_unique<MatchTemplate>();
    a->count = b->count = kMaxTemplateMinutiae;
    std::uint32_t seed = 777;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int k = 0; k < kMaxTemplateMinutiae; ++k)
        b->byKey[k] = std::uint8_t(k);
    std::vector<std::uint16_t> pairs(kMaxTemplateMinutiae * kMaxTemplateMinutiae + 64);
    int kept = 0, tested = 0;
    for (int round = 0; round < 40; ++round) {
        // Near samples for most pairs, so that both outcomes are common.
        for (int n = 0; n < kMaxTemplateMinutiae; ++n)
            for (std::uint8_t(*set)[kSamples] : {&a->m[n].outer, &a->m[n].inner})
                for (int j = 0; j < kSamples; ++j)
                    (*set)[j] = int(next() % 100) < (n % 7 == 0 ? 100 : round % 4 * 15) ? 255 : std::uint8_t(j * 11 % 180);
        for (int k = 0; k < kMaxTemplateMinutiae; ++k) {
            const MatchMinutia &x = a->m[next() % kMaxTemplateMinutiae];
            for (int j = 0; j < kSamples; ++j) {
                const int kind = int(next() % 5);
                b->m[k].outer[j] = kind == 0 ? 255 : kind == 1 ? std::uint8_t((j * 11 + 90) % 180)
                                                              : std::uint8_t((j * 11 + next() % 40) % 180);
                b->m[k].inner[j] = kind == 4 ? x.inner[j] : std::uint8_t((j * 11 + 180 - next() % 30) % 180);
            }
        }
        std::shuffle(b->byKey, b->byKey + kMaxTemplateMinutiae, std::mt19937(round));
        KeyRun runs[4 * kMaxTemplateMinutiae];
        int runCount = 0, pairCount = 0;
        for (int i = 0; i < kMaxTemplateMinutiae && pairCount < kMaxTemplateMinutiae * kMaxTemplateMinutiae - 200;
             i += 1 + int(next() % 3)) {
            for (int r = int(next() % 3); r > 0; --r) {
                const int from = int(next() % kMaxTemplateMinutiae);
                const int length = std::min<int>(kMaxTemplateMinutiae - from,
                                                 r == 1 && i % 5 == 0 ? 40 + next() % 60 : next() % 20);
                runs[runCount++] = {std::uint8_t(i), std::uint8_t(from), std::uint8_t(from + length)};
                pairCount += length;
            }
        }
        for (const auto &[outerLimit, innerLimit] : std::initializer_list<std::pair<int, int>>{
                 {15, 19}, {10, 12}, {1, 19}, {15, 1}, {0, 19}, {15, -2}, {91, 92}, {90, 1000}, {45, 45}}) {
            std::vector<std::uint16_t> expected;
            for (int r = 0; r < runCount; ++r)
                for (int pos = runs[r].from; pos < runs[r].to; ++pos) {
                    const MatchMinutia &x = a->m[runs[r].i], &y = b->m[b->byKey[pos]];
                    if (meanSampleDifference(x.outer, y.outer) < outerLimit &&
                        meanSampleDifference(x.inner, y.inner) < innerLimit)
                        expected.push_back(std::uint16_t(runs[r].i << 8 | pos));
                }
            for (const bool wide : {false, true}) {
                std::fill(pairs.begin(), pairs.end(), 0xA5A5);
                const int got = agreeingSamplesOfRuns(*a, *b, runs, runCount, outerLimit, innerLimit, pairs.data(), wide);
                ASSERT_EQ(got, int(expected.size())) << "round " << round << " limits " << outerLimit << "/"
                                                     << innerLimit << " wide " << wide;
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pairs.begin())) << "round " << round;
                // Nothing is written past the room the caller gives.
                EXPECT_TRUE(std::all_of(pairs.begin() + pairCount, pairs.end(),
                                        [](std::uint16_t v) { return v == 0xA5A5; }))
                    << "round " << round << " wide " << wide;
            }
            kept += int(expected.size());
            tested += pairCount;
        }
    }
    EXPECT_GT(kept, tested / 20);
    EXPECT_LT(kept, tested * 9 / 10);
}

} // namespace
