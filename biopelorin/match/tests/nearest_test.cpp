// The nearest of a row of squared distances: the plain insertion and the
// forms on 256-bit and 512-bit lanes, one row or two at once, take the same indices in the
// same order, which is the order of a stable sort by distance (the
// earlier index first among equal ones); distances at the far limit are
// never taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "match/nearest.h"

using namespace pelorin;

namespace {

std::vector<int> byStableSort(const std::vector<double> &d, int k)
{
    std::vector<int> order(d.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return d[a] < d[b]; });
    std::vector<int> out;
    for (int i : order)
        if (int(out.size()) < k && d[i] < kFarthest)
            out.push_back(i);
    out.resize(k, -1);
    return out;
}

void expectNearest(const std::vector<double> &d, int k, const char *what)
{
    const std::vector<int> expected = byStableSort(d, k);
    // The row alone, and as either row of two beside its reverse.
    std::vector<double> reversed(d.rbegin(), d.rend());
    const std::vector<int> expectedReversed = byStableSort(reversed, k);
    for (NearestLanes lanes : {NearestLanes::plain, NearestLanes::wide, NearestLanes::widest}) {
        const int form = int(lanes);
        std::vector<int> got(k, -7);
        nearestOf(d.data(), int(d.size()), k, lanes, got.data());
        EXPECT_EQ(got, expected) << what << ", k " << k << ", form " << form;
        std::vector<int> first(k, -7), second(k, -7);
        nearestOfTwo(d.data(), reversed.data(), int(d.size()), k, lanes, first.data(), second.data());
        EXPECT_EQ(first, expected) << what << ", first of two, k " << k << ", form " << form;
        EXPECT_EQ(second, expectedReversed) << what << ", second of two, k " << k << ", form " << form;
        nearestOfTwo(reversed.data(), d.data(), int(d.size()), k, lanes, first.data(), second.data());
        EXPECT_EQ(second, expected) << what << ", second of two, k " << k << ", form " << form;
    }
}

TEST(Nearest, SmallRowsWithTiesAndFarEntries)
{
    const double far = kFarthest;
    struct Case {
        const char *name;
        std::vector<double> d;
    } cases[] = {
        {"one", {4.0}},
        {"descending", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"all equal", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"ties around the last place", {5, 1, 5, 3, 5, 3, 5, 1, 5, 0.5, 5}},
        {"the pair itself far", {3, far, 1, 2, 7, 0.25}},
        {"far and beyond", {far, 2 * far, 1, far, 3}},
        {"zeros and a huge finite", {0, 1e299, 0, 0, 1e299, 0}},
    };
    for (const Case &c : cases)
        for (int k = 1; k <= kMostNearest; ++k)
            expectNearest(c.d, k, c.name);
}

// Long rows of few distinct distances (many ties) and of spread ones, up
// to the most pairs a comparison holds.
TEST(Nearest, LongRandomRows)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 200; ++trial) {
        const int m = 2 + int(rng() % 127);
        const bool fewValues = trial % 2 == 0;
        std::vector<double> d(m);
        for (double &x : d)
            x = fewValues ? double(rng() % 6) : std::uniform_real_distribution<double>(0.0, 4e4)(rng);
        d[rng() % m] = kFarthest;
        expectNearest(d, 1 + trial % kMostNearest, fewValues ? "few values" : "spread");
    }
}

} // namespace
