// Enrolment: quality arithmetic, classes, fusion weights and base, the
// sector rule, outputs on failure, and the choice of two of six records.
#include <gtest/gtest.h>

#include <cstring>

#include "match/compare.h"
#include "match/enroll.h"
#include "test_support.h"

using namespace pelorin;
using test::Bytes;

namespace {

// The table pins adjustQualities and qualityClass by cases alone. The same qualities {20, 80, 55}
// come out as {45, 30, 30} when every count is 20, but stay untouched when one count is 21. The
// class is read from the adjusted qualities.
TEST(EnrolQuality, AdjustmentsAndClasses)
{
    struct Case {
        std::array<int, 3> q, n, adjusted;
        int cls;
    };
    const Case cases[] = {
        {{20, 80, 55}, {30, 40, 25}, {45, 80, 55}, 1},   // mean 60
        {{20, 80, 55}, {20, 20, 20}, {45, 30, 30}, 2},   // every capture sparse
        {{20, 80, 55}, {20, 21, 20}, {45, 80, 55}, 1},   // one capture is not
        {{24, 25, 0}, {50, 50, 50}, {49, 25, 25}, 2},
        {{76, 75, 51}, {10, 5, 0}, {26, 50, 26}, 2},
        {{50, 100, 76}, {9, 9, 9}, {50, 50, 26}, 2},
        {{76, 76, 76}, {30, 30, 30}, {76, 76, 76}, 0},
        {{76, 76, 75}, {30, 30, 30}, {76, 76, 75}, 1},   // (227) / 3 = 75
        {{51, 51, 52}, {30, 30, 30}, {51, 51, 52}, 1},
        {{51, 50, 50}, {30, 30, 30}, {51, 50, 50}, 2},
    };
    // q is a copy because adjustQualities rewrites its first argument in place; the case's own
    // array stays intact for the failure message.
    for (const Case &c : cases) {
        auto q = c.q;
        adjustQualities(q, c.n);
        EXPECT_EQ(q, c.adjusted) << c.q[0] << "," << c.q[1] << "," << c.q[2];
        EXPECT_EQ(qualityClass(q), c.cls) << c.q[0] << "," << c.q[1] << "," << c.q[2];
    }
    // Classes 0, 1 and 2 map to thresholds that fall by 400 each, from 3200 to 2400.
    EXPECT_EQ(classThreshold(0), 3200);
    EXPECT_EQ(classThreshold(1), 2800);
    EXPECT_EQ(classThreshold(2), 2400);
}

TEST(EnrolFusion, WeightsAndBaseWithTies)
{
    // w = (q + area) * (pairs of the two comparisons * 100 / all minutiae)
    const auto w = fusionWeights({60, 70, 80}, {40, 30, 20}, {10, 20, 30}, {40, 50, 60});
    // Each q + area is 100 here, so only the ratio moves the weights: 30 * 100 / 150 = 20 gives
    // 2000, while 4000 / 150 and 5000 / 150 truncate to 26 and 33, giving 2600 and 3300.
    EXPECT_EQ(w[0], 100 * (30 * 100 / 150));
    EXPECT_EQ(w[1], 100 * (40 * 100 / 150));
    EXPECT_EQ(w[2], 100 * (50 * 100 / 150));
    // fusionBase gives the index of the largest weight, the first one on a tie, and 0 when all
    // weights are zero.
    EXPECT_EQ(fusionBase(w), 2);
    EXPECT_EQ(fusionBase({5, 5, 5}), 0);
    EXPECT_EQ(fusionBase({4, 5, 5}), 1);
    EXPECT_EQ(fusionBase({5, 4, 5}), 0);
    EXPECT_EQ(fusionBase({0, 0, 0}), 0);
    // No minutiae at all gives zero weights rather than a division by zero.
    EXPECT_EQ(fusionWeights({60, 70, 80}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}), (std::array<long long, 3>{0, 0, 0}));
}

// The cases fix the boundary. Bearings are in degrees, taken modulo 360, as -90 and 720 show. A
// half-circle counts as empty when two neighbouring bearings lie 180 or more apart: {350, 10, 170}
// leaves exactly 180 from 170 to 350 and is empty, while 171 narrows that gap to 179.
TEST(EnrolFusion, EmptySectorOfHalfACircle)
{
    struct Case {
        std::vector<int> bearings;
        bool empty;
    };
    const Case cases[] = {
        {{}, true},           {{45}, true},          {{0, 90}, true},
        {{0, 180}, true},     {{0, 120, 240}, false}, {{0, 179, 181}, false},
        {{-90, 90}, true},    {{350, 10, 170}, true}, {{350, 10, 171}, false},
        {{720, 100, 200}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasEmptyHalfPlane(c.bearings.data(), int(c.bearings.size())), c.empty)
            << testing::PrintToString(c.bearings);
}

// Bundles three capture records with the pointer arrays enrollFromRecords takes. The outputs and
// the fused buffer start filled with 0xAA, so a test can tell whether enrolment wrote them.
struct Captures {
    std::vector<Bytes> records;
    std::array<const std::uint8_t *, 3> in{};
    std::vector<Bytes> out = std::vector<Bytes>(3, Bytes(kRecordSize, 0xAA));
    Bytes fused = Bytes(kRecordSize, 0xAA);
    std::array<std::uint8_t *, 3> outPtrs()
    {
        return {out[0].data(), out[1].data(), out[2].data()};
    }
    // The pointers are taken after records is replaced, so they point into the moved buffers; r
    // needs at least three records.
    void set(std::vector<Bytes> r)
    {
        records = std::move(r);
        for (int i = 0; i < 3; ++i)
            in[std::size_t(i)] = records[std::size_t(i)].data();
    }
    // Enrolment is expected to copy each input record unchanged to its output, on success and
    // failure alike.
    bool outputsAreTheRecords() const
    {
        for (int i = 0; i < 3; ++i)
            if (out[std::size_t(i)] != records[std::size_t(i)])
                return false;
        return true;
    }
};

// A finger wider than one capture: three overlapping windows of it.
std::vector<Minutia> windowOf(const std::vector<Minutia> &f, int colMin, int colMax)
{
    // Both bounds are inclusive, so the windows 0-230, 60-290 and 120-351 used below all share
    // columns 120-230.
    std::vector<Minutia> w;
    for (const Minutia &m : f)
        if (m.column >= colMin && m.column <= colMax)
            w.push_back(m);
    return w;
}

TEST(EnrolSingle, FusesCapturesAndAddsUncoveredMinutiae)
{
    std::mt19937 rng(11);
    const auto f = test::randomFinger(rng, 90);
    Captures c;
    c.set({test::record(windowOf(f, 0, 230)), test::record(windowOf(f, 60, 290)),
           test::record(windowOf(f, 120, 351))});
    SingleEnrolTrace trace;
    // A result from 1 to 3 names the capture used as base, read back below as records[r - 1].
    const int r = enrollFromRecords(c.in, {80, 80, 80}, c.outPtrs(), c.fused.data(), &trace);
    ASSERT_GE(r, 1) << trace.scores[0] << " " << trace.scores[1] << " " << trace.scores[2];
    ASSERT_LE(r, 3);
    EXPECT_TRUE(c.outputsAreTheRecords());
    const int baseCount = templateCount9052(c.records[std::size_t(r - 1)].data());
    const int fusedCount = templateCount9052(c.fused.data());
    EXPECT_GT(fusedCount, baseCount);
    EXPECT_LE(fusedCount, 99);
    // The first word carries the fused count in its high 16 bits and 76 * count + 1452 in its low
    // 16; for 95 minutiae that is 95 << 16 | 8672.
    EXPECT_EQ(loadWord(c.fused.data()), std::uint32_t(fusedCount << 16 | (76 * fusedCount + 1452)));
    EXPECT_EQ(int(loadWord(c.fused.data() + kCompactOffset)), fusedCount);
    // The fused record covers more of the whole finger than any capture.
    const Bytes whole = test::template9052(f);
    // The low 16 bits of matchFull's result are read as the pair count.
    const int fusedPairs = int(matchFull(c.fused.data(), whole.data(), kEnrolParams) & 0xFFFF);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(fusedPairs, int(matchFull(c.records[std::size_t(i)].data(), whole.data(), kEnrolParams) & 0xFFFF));
    EXPECT_GE(fusedPairs, 80);
}

TEST(EnrolSingle, FusedListIsCappedSoItStaysComparable)
{
    std::mt19937 rng(12);
    // Captures of 99 minutiae each, shifted against each other: the fused
    // list would overflow.
    const auto f = test::randomFinger(rng, 99);
    // The copies are shifted 40 pixels either way. The fused count must still be at most 99, and
    // the fused record must still compare above zero with the first capture.
    const auto g = test::reimpress(f, rng, 0, 40, 0, 1, 0, 0);
    const auto h = test::reimpress(f, rng, 0, -40, 0, 1, 0, 0);
    Captures c;
    c.set({test::record(f), test::record(g), test::record(h)});
    const int r = enrollFromRecords(c.in, {90, 90, 90}, c.outPtrs(), c.fused.data());
    ASSERT_GE(r, 1);
    EXPECT_LE(templateCount9052(c.fused.data()), 99);
    EXPECT_GT(compare9052vs9052(c.fused.data(), c.records[0].data()), 0);
}

TEST(EnrolSingle, FailuresStillWriteTheThreeRecords)
{
    std::mt19937 rng(13);
    const auto f = test::randomFinger(rng, 45);
    const auto g = test::reimpress(f, rng, 8, 10, -5, 2, 4, 3);
    const auto other = test::randomFinger(rng, 45);

    Captures mismatch;
    mismatch.set({test::record(f), test::record(g), test::record(other)});
    // Captures that do not all match give 0. The fused buffer, prefilled with 0xAA, is then
    // expected to be all zeros.
    EXPECT_EQ(enrollFromRecords(mismatch.in, {90, 90, 90}, mismatch.outPtrs(), mismatch.fused.data()), 0);
    EXPECT_TRUE(mismatch.outputsAreTheRecords());
    EXPECT_EQ(mismatch.fused, Bytes(kRecordSize, 0));

    // Matching captures of too low a quality.
    Captures poor;
    poor.set({test::record(f), test::record(g), test::record(f)});
    SingleEnrolTrace trace;
    // Matching captures with low qualities give -1, traced in quality class 2, the class with the
    // lowest threshold.
    EXPECT_EQ(enrollFromRecords(poor.in, {10, 20, 30}, poor.outPtrs(), poor.fused.data(), &trace), -1);
    EXPECT_EQ(trace.qualityClass, 2);
    EXPECT_TRUE(poor.outputsAreTheRecords());

    // A capture without minutiae.
    Captures empty;
    // A zeroed record stands in the middle position as the capture without minutiae and also gives
    // 0.
    empty.set({test::record(f), Bytes(kRecordSize, 0), test::record(g)});
    EXPECT_EQ(enrollFromRecords(empty.in, {90, 90, 90}, empty.outPtrs(), empty.fused.data()), 0);
    EXPECT_TRUE(empty.outputsAreTheRecords());
}

using Matrix = std::array<std::array<int, 6>, 6>;
// Builds a symmetric 6 x 6 score matrix from 1-based (i, j, score) entries; cells not named, the
// diagonal among them, stay 0.
Matrix matrix(std::initializer_list<std::tuple<int, int, int>> entries)
{
    Matrix s{};
    for (auto [i, j, v] : entries)
        s[std::size_t(i - 1)][std::size_t(j - 1)] = s[std::size_t(j - 1)][std::size_t(i - 1)] = v;
    return s;
}

// The expected value writes the two chosen record numbers as tens and units, and is 0 when no pair
// is chosen. A score of 1999 is taken as just short of a match and 2100 as a match.
TEST(EnrolMulti, ChoiceRulesAndTies)
{
    struct Case {
        const char *what;
        Matrix s;
        int expected;
    };
    Matrix all{};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            all[std::size_t(i)][std::size_t(j)] = i == j ? 0 : 3000;
    Matrix allRanked = all;
    // Row sums: records 4 and 6 reach 4 * 3000 + 5000 = 17000, records 2 and 5 reach 16000, and
    // the rest 15000.
    allRanked[3][5] = allRanked[5][3] = 5000;   // 4 and 6 have the largest sums, 4 first on the tie
    allRanked[4][1] = allRanked[1][4] = 4000;
    // Record 3 matches all five others at 2500. Records 2, 4, 5 and 6 each match two records, and
    // record 1 only one. Among the four, record 6 has the largest row sum, 2500 + 2100 + 1999 =
    // 6599 against 4600, because 1999 counts in the sum though not as a match; hence 36.
    Matrix oneFull = matrix({{3, 1, 2500}, {3, 2, 2500}, {3, 4, 2500}, {3, 5, 2500}, {3, 6, 2500},
                             {5, 6, 2100}, {4, 2, 2100}, {1, 6, 1999}});
    const Case cases[] = {
        {"every record matches every other, equal sums", all, 12},
        {"every record matches, ranked by row sum", allRanked, 46},
        {"one full record; next by matches then row sum", oneFull, 36},
        {"no full record; a covers four, b adds the fifth",
         matrix({{1, 2, 2500}, {1, 3, 2500}, {1, 4, 2500}, {1, 5, 2500}, {5, 6, 2200}, {2, 6, 2100}}), 15},
        {"no pair covers the others", matrix({{1, 2, 2500}, {3, 4, 2500}, {5, 6, 2500}}), 0},
        {"scores just below a match", matrix({{1, 2, 1999}, {1, 3, 1999}, {1, 4, 1999}, {1, 5, 1999}, {1, 6, 1999}}), 0},
        {"all zero", Matrix{}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseTwoOfSix(c.s), c.expected) << c.what;
}

} // namespace
