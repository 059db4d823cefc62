// The second pass (ranking the alignments, pairing one to one, following
// the skin, the hulls and the score) takes its shortcuts without changing
// a result: every result word must be the one the plain walk over the grid
// cells and hulls from sorted points give, on synthetic fingers that reach
// the second pass, on crowded minutiae whose candidates overflow, on
// minutiae at the edges of the grid and beyond the image, on prints whose
// hull is a line, a point or a few columns or whose extreme points
// coincide, and on shared images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "biopelorin.h"
#include "extract/extract.h"
#include "match/compare.h"
#include "match/security.h"
#include "match/tuning.h"
#include "test_support.h"

using namespace pelorin;
using test::Bytes;

namespace {

class SecondPass : public test::TuningRestored {
protected:

    // The words of the four comparisons (9052 with the comparison's and
    // enrolment's parameters, 404 vs 9052, 404 vs 404) of a against b.
    struct Words {
        std::uint32_t w[4];
        bool operator==(const Words &o) const { return std::equal(w, w + 4, o.w); }
    };
    static Words words(const Bytes &a9052, const Bytes &b9052, const Bytes &a404, const Bytes &b404)
    {
        return {{matchFull(a9052.data(), b9052.data(), kCompareParams),
                 matchFull(a9052.data(), b9052.data(), kEnrolParams),
                 matchCompactFull(a404.data(), b9052.data(), kCompareParams),
                 matchCompact(a404.data(), b404.data(), kCompareParams)}};
    }
    // Every shortcut on (wide lanes on and off) against the plain walk.
    void expectSameAsPlainWalk(const Bytes &a9052, const Bytes &b9052, const Bytes &a404, const Bytes &b404,
                               const char *what)
    {
        tuning().quickSecondPass = false;
        tuning().wideLanes = false;
        const Words plain = words(a9052, b9052, a404, b404);
        for (int wide = 0; wide < 2; ++wide) {
            tuning().quickSecondPass = true;
            tuning().wideLanes = wide == 1;
            const Words quick = words(a9052, b9052, a404, b404);
            for (int kind = 0; kind < 4; ++kind)
                EXPECT_EQ(plain.w[kind], quick.w[kind]) << what << ", kind " << kind << ", wide " << wide;
        }
        tuning().wideLanes = true;
    }
    void expectSameAsPlainWalk(const std::vector<Minutia> &a, const std::vector<Minutia> &b, const char *what)
    {
        expectSameAsPlainWalk(test::template9052(a), test::template9052(b), test::template404(a),
                              test::template404(b), what);
    }
};

// A square lattice of count minutiae spacing pixels apart from (row, col),
// directions turning by turn degrees from one to the next.
std::vector<Minutia> lattice(int row, int col, int side, int spacing, int direction, int turn)
{
    std::vector<Minutia> m;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            m.push_back({row + r * spacing, col + c * spacing, (direction + (r * side + c) * turn) % 360});
    return m;
}

TEST_F(SecondPass, SyntheticFingersGiveThePlainWalksWords)
{
    std::mt19937 rng(18);
    // Turned, shifted, jittered, with minutiae lost and added; shifted so
    // far that most leave the image, turned beyond the key window, and
    // different fingers.
    struct Case {
        int count;
        double angle;
        int dx, dy, jitter, drop, add;
    } cases[] = {
        {40, 0, 0, 0, 2, 4, 4},       {70, 12, 15, -10, 3, 10, 10}, {90, -25, -30, 20, 4, 20, 20},
        {60, 45, 5, 5, 2, 8, 8},      {60, 178, 0, 0, 2, 5, 5},     {50, 8, 200, 0, 2, 3, 3},
        {50, -8, 0, -240, 2, 3, 3},   {30, 5, 3, 3, 6, 12, 12},
    };
    for (const Case &c : cases)
        for (int round = 0; round < 3; ++round) {
            const auto f = test::randomFinger(rng, c.count);
            const auto g = test::reimpress(f, rng, c.angle, c.dx, c.dy, c.jitter, c.drop, c.add);
            expectSameAsPlainWalk(f, g, "same finger");
            expectSameAsPlainWalk(f, test::randomFinger(rng, c.count), "different fingers");
        }
}

TEST_F(SecondPass, AnyNumberOfRankedAlignmentsGivesThePlainWalksWords)
{
    // The quick count keeps the pairing candidates of the alignment it
    // ranks best so far: with one alignment (no count), a few, and more
    // than a comparison usually has, on fingers where the best is not
    // always the first, and on crowded minutiae whose candidates overflow
    // under some alignments only.
    std::mt19937 rng(21);
    std::vector<std::pair<std::vector<Minutia>, std::vector<Minutia>>> pairs;
    for (int round = 0; round < 4; ++round) {
        const auto f = test::randomFinger(rng, 70);
        pairs.emplace_back(f, test::reimpress(f, rng, 10.0 * round - 15.0, 12, -8, 4, 12, 12));
        pairs.emplace_back(f, test::randomFinger(rng, 70));
    }
    pairs.emplace_back(lattice(100, 100, 10, 2, 30, 1), lattice(101, 99, 10, 2, 33, 1));
    pairs.emplace_back(lattice(100, 100, 10, 3, 30, 1), lattice(100, 104, 10, 2, 31, 2));
    for (const int tried : {1, 2, 3, 5, 12}) {
        tuning().triedAlignments = tried;
        for (const auto &[a, b] : pairs)
            expectSameAsPlainWalk(a, b, tried == 1 ? "one alignment" : "several alignments");
    }
}

TEST_F(SecondPass, CrowdedAndEdgeMinutiaeGiveThePlainWalksWords)
{
    // A hundred minutiae packed two pixels apart (more than a cell holds,
    // and more candidates than the pairing keeps), against the same lattice
    // moved by a pixel and turned a little, and against a sparser one.
    const auto dense = lattice(100, 100, 10, 2, 30, 1);
    auto moved = lattice(101, 99, 10, 2, 33, 1);
    expectSameAsPlainWalk(dense, moved, "crowded");
    expectSameAsPlainWalk(dense, lattice(90, 90, 10, 5, 30, 7), "crowded and sparse");
    expectSameAsPlainWalk(lattice(100, 100, 10, 3, 200, 0), lattice(102, 101, 10, 3, 202, 0), "one direction");
    // Minutiae on the last rows and columns the fields hold, and at 0.
    std::vector<Minutia> edges, near;
    for (int v = 0; v < 512; v += 23) {
        edges.push_back({0, v, (v * 7) % 360});
        edges.push_back({511, 511 - v, (v * 11) % 360});
        edges.push_back({v, 0, (v * 13) % 360});
        edges.push_back({511 - v, 511, (v * 17) % 360});
    }
    for (const Minutia &m : edges)
        near.push_back({std::min(511, m.row + 1), std::max(0, m.column - 1), (m.direction + 3) % 360});
    expectSameAsPlainWalk(edges, near, "edges");
    expectSameAsPlainWalk(edges, dense, "edges and crowded");
}

TEST_F(SecondPass, DirectionTolerancesAndGrowingReachGiveThePlainWalksWords)
{
    // The walks test directions in lanes without folding the difference;
    // the plain walk folds it. A finger whose directions lie just below a
    // full turn against itself with every second minutia turned by exactly
    // the tolerance (across 0 for most, so the difference is a full turn
    // less the tolerance) and by one more; tolerances narrow, usual, wide,
    // around half a turn and beyond it; reversed directions pairing or
    // not; a reach that grows away from the alignment's centre or not; and
    // a finger against itself turned half a turn.
    std::mt19937 rng(30);
    auto f = test::randomFinger(rng, 60);
    for (std::size_t k = 0; k < f.size(); ++k)
        f[k].direction = 330 + int(k * 7 % 30);
    const auto g = test::reimpress(f, rng, 170.0, 6, -4, 3, 8, 8);
    for (const double growth : {0.0, 0.05})
        for (const bool reversed : {false, true})
            for (const int angle : {1, 20, 90, 160, 179, 180, 181, 200, 359, 400}) {
                tuning().radiusGrowth = growth;
                tuning().reversed = reversed;
                tuning().angle = angle;
                for (const int beyond : {0, 1}) {
                    auto turned = f;
                    for (std::size_t k = 0; k < turned.size(); k += 2)
                        turned[k].direction = (turned[k].direction + angle + beyond) % 360;
                    expectSameAsPlainWalk(f, turned, "turned by the tolerance");
                }
                expectSameAsPlainWalk(f, g, "half a turn");
            }
}

TEST_F(SecondPass, HullsOfLinesPointsAndFewColumnsGiveThePlainWalksWords)
{
    // On one line (across, down, slanted), on one place, in two and three
    // columns, each against itself moved a little and against a finger.
    auto line = [](int row, int col, int dr, int dc, int count) {
        std::vector<Minutia> m;
        for (int i = 0; i < count; ++i)
            m.push_back({row + i * dr, col + i * dc, (40 + 3 * i) % 360});
        return m;
    };
    auto columns = [](std::initializer_list<int> cols) {
        std::vector<Minutia> m;
        for (int c : cols)
            for (int r = 80; r < 240; r += 9)
                m.push_back({r, c, (r + c) % 360});
        return m;
    };
    const std::vector<Minutia> place(30, Minutia{150, 150, 90});
    std::mt19937 rng(8);
    const auto finger = test::randomFinger(rng, 40);
    const std::vector<std::vector<Minutia>> prints = {
        line(150, 40, 0, 9, 30), line(20, 170, 9, 0, 30), line(20, 40, 7, 9, 28), place,
        columns({120, 200}),     columns({60, 160, 260}), columns({175}),
    };
    for (const auto &p : prints) {
        std::vector<Minutia> moved;
        for (const Minutia &m : p)
            moved.push_back({m.row + 2, m.column + 1, (m.direction + 2) % 360});
        expectSameAsPlainWalk(p, moved, "degenerate hull");
        expectSameAsPlainWalk(p, finger, "degenerate hull and finger");
        expectSameAsPlainWalk(finger, p, "finger and degenerate hull");
    }
}

TEST_F(SecondPass, HullsWhoseExtremePointsCoincideGiveThePlainWalksWords)
{
    // The points furthest left, down, right, up and along the diagonals
    // between them are corners of the hull; a point strictly inside their
    // polygon is left out before the chain. Shapes where one point is
    // furthest in several of those ways, where many tie on an extreme line,
    // and whose sides lie along the diagonals, each filled with points
    // inside and against itself moved and a finger.
    auto shape = [](std::initializer_list<std::pair<int, int>> corners, int fill) {
        std::vector<Minutia> m;
        const std::vector<std::pair<int, int>> c(corners);
        for (std::size_t i = 0; i < c.size(); ++i) {
            const auto [r0, c0] = c[i];
            const auto [r1, c1] = c[(i + 1) % c.size()];
            for (int s = 0; s < 4; ++s)   // on the side, the corner first
                m.push_back({r0 + (r1 - r0) * s / 4, c0 + (c1 - c0) * s / 4, int(37 * m.size() % 360)});
        }
        // Inside: between the first corner and the others' midpoints.
        for (int k = 1; k <= fill; ++k) {
            const auto [r1, c1] = c[k % c.size()];
            const auto [r2, c2] = c[(k + 1) % c.size()];
            const int r = (2 * c[0].first + r1 + r2) / 4, col = (2 * c[0].second + c1 + c2) / 4;
            m.push_back({r + k % 3, col - k % 4, int(53 * m.size() % 360)});
        }
        return m;
    };
    std::mt19937 rng(24);
    const auto finger = test::randomFinger(rng, 45);
    const std::vector<std::vector<Minutia>> prints = {
        shape({{60, 60}, {60, 260}, {250, 260}, {250, 60}}, 20),                  // an upright rectangle
        shape({{40, 160}, {150, 270}, {260, 160}, {150, 50}}, 20),                // a diamond: sides on the diagonals
        shape({{50, 50}, {50, 250}, {250, 50}}, 12),                              // a right triangle
        shape({{200, 40}, {40, 120}, {230, 300}}, 12),                            // a slanted triangle
        shape({{60, 100}, {60, 200}, {120, 260}, {220, 260}, {260, 200}, {260, 100}, {220, 40}, {120, 40}}, 30),
        shape({{100, 100}, {101, 300}, {102, 100}}, 6),                           // nearly a line
        shape({{0, 0}, {0, 511}, {511, 511}, {511, 0}}, 25),                      // the fields' corners
    };
    for (const auto &p : prints) {
        std::vector<Minutia> moved;
        for (const Minutia &m : p)
            moved.push_back({std::min(511, m.row + 3), std::max(0, m.column - 2), (m.direction + 4) % 360});
        expectSameAsPlainWalk(p, moved, "extreme points");
        expectSameAsPlainWalk(p, finger, "extreme points and finger");
        expectSameAsPlainWalk(finger, p, "finger and extreme points");
    }
}

TEST_F(SecondPass, SharedImagesGiveThePlainWalksWords)
{
    AlgoInit();
    std::vector<Bytes> full, compact;
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 3; ++i) {
            Bytes image;
            ASSERT_TRUE(test::loadFingerprint(101 + f, 1 + i, image)) << test::fingerprintPath(101 + f, 1 + i);
            Bytes rec(kRecordSize);
            ExtractFt(image.data(), rec.data());
            full.push_back(rec);
            compact.emplace_back(rec.begin() + kCompactOffset, rec.end());
        }
    for (std::size_t a = 0; a < full.size(); ++a)
        for (std::size_t b = 0; b < full.size(); ++b)
            if (a != b)
                expectSameAsPlainWalk(full[a], full[b], compact[a], compact[b], "shared images");
}

} // namespace

namespace {

// A print against itself: every minutia lies on the other's hull or
// inside it, so the overlap counts every one of both, in the first and
// beyond the 64th place, whatever the lanes; the density weights summed
// over the overlap are the same both ways; and every minutia is paired
// with itself, once, up to a full template (whose last pair fills the
// pairing's arrays).
TEST_F(SecondPass, APrintAgainstItselfOverlapsWhole)
{
    std::mt19937 rng(33);
    for (const int count : {40, 63, 64, 65, 71, 93, 99})
        for (int wide = 0; wide < 2; ++wide) {
            tuning().wideLanes = wide == 1;
            const auto f = test::randomFinger(rng, count);
            const Bytes t = test::template9052(f);
            MatchDetail d;
            matchFull(t.data(), t.data(), kEnrolParams, &d);
            ASSERT_TRUE(d.aligned) << count;
            EXPECT_EQ(d.overlapA, int(f.size())) << count << ", wide " << wide;
            EXPECT_EQ(d.overlapB, int(f.size())) << count << ", wide " << wide;
            EXPECT_EQ(d.countA, d.countB) << count << ", wide " << wide;
            EXPECT_LE(d.countA, double(f.size()));
            ASSERT_EQ(d.pairCount, int(f.size())) << count << ", wide " << wide;
            for (int n = 0; n < d.pairCount; ++n)
                EXPECT_EQ(d.pairs[n].a, d.pairs[n].b) << count << ", wide " << wide << ", pair " << n;
        }
}

} // namespace
