// Security levels and the decision at the threshold.
#include <gtest/gtest.h>

#include "biopelorin.h"
#include "match/params.h"
#include "match/compare.h"
#include "match/security.h"
#include "state.h"
#include "test_support.h"

using namespace pelorin;

namespace {

class SecurityLevels : public ::testing::Test {
protected:
    void SetUp() override { resetSecurityLevels(); }
    void TearDown() override { resetSecurityLevels(); }
};

TEST_F(SecurityLevels, DefaultsAreLevelFourWithTheirThresholds)
{
    EXPECT_EQ(GetSecurityLevel9052vs9052(), 4);
    EXPECT_EQ(GetSecurityLevel404vs9052(), 4);
    EXPECT_EQ(GetSecurityLevel404vs404(), 4);
    EXPECT_EQ(securityThreshold(LevelKind::Full9052), 2805);
    EXPECT_EQ(securityThreshold(LevelKind::Compact404), 2989);
}

TEST_F(SecurityLevels, EveryLevelSetsItsTableThreshold)
{
    const int t9052[] = {1668, 2000, 2320, 2805, 3008, 3525, 4150};
    const int t404[] = {1774, 2146, 2494, 2989, 3199, 3710, 4258};
    for (short level = 1; level <= 7; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(PutSecurityLevel9052vs9052(level), level);
        EXPECT_EQ(securityThreshold(LevelKind::Full9052), t9052[level - 1]);
        EXPECT_EQ(PutSecurityLevel404vs9052(level), level);
        EXPECT_EQ(securityThreshold(LevelKind::Compact404), t404[level - 1]);
        EXPECT_LE(thresholdForLevel(LevelKind::Full9052, level), kThresholdCap);
    }
}

TEST_F(SecurityLevels, CompactLevelIsSharedByBothCompactComparisons)
{
    EXPECT_EQ(PutSecurityLevel404vs404(6), 6);
    EXPECT_EQ(GetSecurityLevel404vs9052(), 6);
    EXPECT_EQ(GetSecurityLevel404vs404(), 6);
    EXPECT_EQ(securityThreshold(LevelKind::Compact404), 3710);
    EXPECT_EQ(GetSecurityLevel9052vs9052(), 4);   // the other setting is untouched
    EXPECT_EQ(PutSecurityLevel404vs9052(2), 2);
    EXPECT_EQ(GetSecurityLevel404vs404(), 2);
}

TEST_F(SecurityLevels, OutOfRangeLevelsAreRefusedAndChangeNothing)
{
    ASSERT_EQ(PutSecurityLevel9052vs9052(5), 5);
    ASSERT_EQ(PutSecurityLevel404vs404(3), 3);
    for (short bad : {short(0), short(8), short(-1), short(-32768), short(32767), short(260)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(PutSecurityLevel9052vs9052(bad), 0);
        EXPECT_EQ(PutSecurityLevel404vs9052(bad), 0);
        EXPECT_EQ(PutSecurityLevel404vs404(bad), 0);
        EXPECT_EQ(GetSecurityLevel9052vs9052(), 5);
        EXPECT_EQ(GetSecurityLevel404vs404(), 3);
        EXPECT_EQ(securityThreshold(LevelKind::Full9052), 3008);
        EXPECT_EQ(securityThreshold(LevelKind::Compact404), 2494);
    }
}

TEST_F(SecurityLevels, AlgoInitRestoresLevelFour)
{
    PutSecurityLevel9052vs9052(7);
    PutSecurityLevel404vs404(1);
    EXPECT_EQ(AlgoInit(), 1);
    EXPECT_EQ(GetSecurityLevel9052vs9052(), 4);
    EXPECT_EQ(GetSecurityLevel404vs404(), 4);
    EXPECT_EQ(securityThreshold(LevelKind::Full9052), 2805);
    EXPECT_EQ(securityThreshold(LevelKind::Compact404), 2989);
}

// A score equal to the threshold is accepted and returned; one above it
// with the threshold raised by one is refused.
TEST_F(SecurityLevels, ScoreAtTheThresholdIsAccepted)
{
    std::mt19937 rng(7);
    const auto f = test::randomFinger(rng, 40);
    const auto g = test::reimpress(f, rng, 10, 8, -6, 2, 6, 5);
    const auto a = test::template9052(f), b = test::template9052(g);
    const int score = int(matchFull(a.data(), b.data(), kCompareParams) >> 16);
    ASSERT_GT(score, 0);
    auto &sec = state().security;
    sec.threshold9052 = score;
    EXPECT_EQ(CompareFt9052vs9052(a.data(), b.data()), score);
    sec.threshold9052 = score + 1;
    EXPECT_EQ(CompareFt9052vs9052(a.data(), b.data()), 0);

    const auto a4 = test::template404(f), b4 = test::template404(g);
    const int score404 = int(matchCompact(a4.data(), b4.data(), kCompareParams) >> 16);
    ASSERT_GT(score404, 0);
    sec.threshold404 = score404;
    EXPECT_EQ(CompareFt404vs404(a4.data(), b4.data()), score404);
    sec.threshold404 = score404 + 1;
    EXPECT_EQ(CompareFt404vs404(a4.data(), b4.data()), 0);
}

// Level 6 set through either 404 entry raises the threshold of both
// comparisons that take a 404-byte template, and leaves the 9052 one alone.
TEST_F(SecurityLevels, SharedCompactLevelDecidesBothCompactComparisons)
{
    // A synthetic pair whose score lies between the thresholds of levels 4 and 6.
    std::mt19937 rng(21);
    test::Bytes a4, b4, b9052;
    int score = 0;
    for (int attempt = 0; attempt < 400 && !(score >= 2989 && score < 3710); ++attempt) {
        const auto f = test::randomFinger(rng, 30);
        const auto g = test::reimpress(f, rng, 8, 10, -10, 3, 10 + attempt % 12, 8 + attempt % 10);
        a4 = test::template404(f);
        b4 = test::template404(g);
        b9052 = test::template9052(g);
        score = int(matchCompact(a4.data(), b4.data(), kCompareParams) >> 16);
    }
    ASSERT_TRUE(score >= 2989 && score < 3710) << score;
    ASSERT_EQ(int(matchCompactFull(a4.data(), b9052.data(), kCompareParams) >> 16), score);

    EXPECT_EQ(CompareFt404vs404(a4.data(), b4.data()), score);
    EXPECT_EQ(CompareFt404vs9052(a4.data(), b9052.data()), score);
    ASSERT_EQ(PutSecurityLevel404vs404(6), 6);
    EXPECT_EQ(CompareFt404vs404(a4.data(), b4.data()), 0);
    EXPECT_EQ(CompareFt404vs9052(a4.data(), b9052.data()), 0);
    EXPECT_EQ(securityThreshold(LevelKind::Full9052), 2805);
    ASSERT_EQ(PutSecurityLevel404vs9052(4), 4);
    EXPECT_EQ(CompareFt404vs404(a4.data(), b4.data()), score);
}

} // namespace
