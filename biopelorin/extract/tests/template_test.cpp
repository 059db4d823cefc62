#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "extract/extract.h"
#include "extract/template.h"

using namespace pelorin;

namespace {

std::vector<std::uint32_t> randomWords(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> w;
    for (int i = 0; i < n; ++i)
        w.push_back(packMinutia({int(rng() % 288), int(rng() % 352), int(rng() % 360)}));
    return w;
}

std::vector<std::uint8_t> build(const std::vector<std::uint32_t> &w, const DegreeMap *map = nullptr)
{
    std::vector<std::uint8_t> t(kTemplateSize, 0xAB);
    buildTemplate(w.data(), int(w.size()), map, t.data());
    return t;
}

// Every other record at another position, as (whole distance, record),
// nearest first with ties to the lower record: the neighbours a record
// should list.
std::vector<std::pair<int, int>> expectedNeighbours(const Template &p, int i)
{
    const MinutiaRecord &r = p.records[i];
    std::vector<std::pair<int, int>> expected;
    for (int j = 0; j < p.count; ++j) {
        const int dy = r.row - p.records[j].row, dx = r.column - p.records[j].column;
        if (dy != 0 || dx != 0)
            expected.push_back({int(std::sqrt(double(dy * dy + dx * dx))), j});
    }
    std::sort(expected.begin(), expected.end());
    return expected;
}

// The bearing of o as seen from r, relative to r's key.
int expectedBearing(const MinutiaRecord &r, const MinutiaRecord &o)
{
    const int dy = r.row - o.row, dx = r.column - o.column;
    const int steps = int(std::lround(std::atan2(double(dy), double(dx)) * 256.0 / M_PI)) & 511;
    return (steps * 180 / 255 - r.key + 720) % 360;
}

} // namespace

TEST(MinutiaWord, PacksFieldsAndRoundTrips)
{
    const Minutia m{287, 351, 359};
    const std::uint32_t w = packMinutia(m);
    EXPECT_EQ(w, 287u | (351u << 9) | (359u << 18));
    const Minutia back = unpackMinutia(w);
    EXPECT_EQ(back.row, 287);
    EXPECT_EQ(back.column, 351);
    EXPECT_EQ(back.direction, 359);
}

TEST(Template, HeaderAndUsedLengthForEveryLegalCount)
{
    for (int n : {9, 10, 57, 99, 100}) {
        const auto t = build(randomWords(n, unsigned(n)));
        EXPECT_EQ(loadWord(t.data()), (std::uint32_t(n) << 16) | std::uint32_t(76 * n + 1452)) << n;
        // Everything after the used length is zero.
        const int used = 76 * n + 1452;
        EXPECT_TRUE(std::all_of(t.begin() + used, t.end(), [](std::uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(templateHeader(100) & 0xFFFF, 9052u);
}

TEST(Template, CountsOutsideNineToHundredGiveAnAllZeroTemplate)
{
    for (int n : {0, 1, 8, 101}) {
        const auto t = build(randomWords(n, 7));
        EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](std::uint8_t b) { return b == 0; })) << n;
        Template parsed;
        EXPECT_EQ(parseTemplate(t.data(), parsed), TemplateStatus::Empty);
    }
}

TEST(Template, RecordsAscendByKeyAndKeepInputOrderOnTies)
{
    // Three minutiae share direction 200 (key 160); their input order must survive.
    std::vector<std::uint32_t> w = randomWords(12, 3);
    w[2] = packMinutia({10, 11, 200});
    w[5] = packMinutia({20, 21, 200});
    w[9] = packMinutia({30, 31, 200});
    w[0] = packMinutia({40, 41, 0}); // key 360, last
    const auto t = build(w);
    Template p;
    ASSERT_EQ(parseTemplate(t.data(), p), TemplateStatus::Valid);
    ASSERT_EQ(p.count, 12);
    for (int i = 1; i < p.count; ++i)
        EXPECT_LE(p.records[i - 1].key, p.records[i].key);
    EXPECT_EQ(p.records[11].key, 360);
    std::vector<int> tiedRows;
    for (int i = 0; i < p.count; ++i)
        if (p.records[i].key == 160)
            tiedRows.push_back(p.records[i].row);
    EXPECT_EQ(tiedRows, (std::vector<int>{10, 20, 30}));
}

TEST(Template, ExtentsNeighboursAndIndexAreConsistentWithTheRecords)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const int n = 9 + int(seed * 5 % 92);
        const auto t = build(randomWords(n, seed));
        Template p;
        ASSERT_EQ(parseTemplate(t.data(), p), TemplateStatus::Valid);
        int minR = 999, maxR = -1, minC = 999, maxC = -1;
        for (int i = 0; i < p.count; ++i) {
            const MinutiaRecord &r = p.records[i];
            minR = std::min(minR, r.row), maxR = std::max(maxR, r.row);
            minC = std::min(minC, r.column), maxC = std::max(maxC, r.column);
            std::vector<int> others;
            for (int j = 0; j < p.count; ++j)
                if (j != i) {
                    const int dy = r.row - p.records[j].row, dx = r.column - p.records[j].column;
                    const int d = int(std::sqrt(double(dy * dy + dx * dx)));
                    if (d > 0) // same position: not a neighbour
                        others.push_back(d);
                }
            std::sort(others.begin(), others.end());
            int previous = 0;
            for (int s = 0; s < kNeighbours; ++s) {
                const Neighbour &nb = r.neighbours[s];
                ASSERT_LT(nb.index, p.count);
                ASSERT_NE(nb.index, i);
                const MinutiaRecord &o = p.records[nb.index];
                const int dy = r.row - o.row, dx = r.column - o.column;
                EXPECT_EQ(nb.distance, int(std::sqrt(double(dy * dy + dx * dx))));
                EXPECT_EQ(nb.distance, others[std::size_t(s)]) << "neighbours are the nearest, in order";
                EXPECT_GE(nb.distance, previous);
                previous = nb.distance;
                EXPECT_EQ(nb.relativeKey, (o.key - r.key + 360) % 360);
                EXPECT_EQ(nb.bearing, (bearingDegrees(r.row, r.column, o.row, o.column) - r.key + 720) % 360);
                EXPECT_LT(nb.bearing, 360);
            }
        }
        EXPECT_EQ(p.minRow, minR);
        EXPECT_EQ(p.maxRow, maxR);
        EXPECT_EQ(p.minColumn, minC);
        EXPECT_EQ(p.maxColumn, maxC);
        for (int key = 1; key <= 360; ++key) {
            const auto [lo, hi] = p.keyRange(key);
            int expectedLo = 0;
            while (expectedLo < p.count && p.records[expectedLo].key < key)
                ++expectedLo;
            EXPECT_EQ(lo, expectedLo) << key;
            for (int i = 0; i < p.count; ++i)
                EXPECT_EQ(i >= lo && i < hi, p.records[i].key == key) << key << ' ' << i;
        }
    }
}

// The search takes records eight at a time; neighbours that all sit in one
// of those eight places (record numbers eight apart) are still found, in
// order, whichever record asks.
TEST(Template, NeighboursEightRecordsApartAreAllFound)
{
    for (int lane = 0; lane < 8; ++lane) {
        // Keys ascend with the input, so record r is input r; the records of
        // the lane form a tight cluster, the others a wide ring.
        const int n = 72;
        std::vector<std::uint32_t> words;
        for (int i = 0; i < n; ++i) {
            const int direction = 359 - 4 * i;
            if (i % 8 == lane) {
                words.push_back(packMinutia({140 + (i / 8) % 3 * 3, 170 + (i / 8) / 3 * 4, direction}));
            } else {
                const double a = 2 * M_PI * i / n;
                words.push_back(packMinutia({140 + int(120 * std::sin(a)), 170 + int(150 * std::cos(a)), direction}));
            }
        }
        const auto t = build(words);
        Template p;
        ASSERT_EQ(parseTemplate(t.data(), p), TemplateStatus::Valid);
        for (int i = 0; i < p.count; ++i) {
            const auto expected = expectedNeighbours(p, i);
            ASSERT_GE(expected.size(), std::size_t(kNeighbours));
            for (int s = 0; s < kNeighbours; ++s) {
                EXPECT_EQ(p.records[i].neighbours[s].index, expected[std::size_t(s)].second)
                    << "lane " << lane << " record " << i << " slot " << s;
                EXPECT_EQ(p.records[i].neighbours[s].distance, expected[std::size_t(s)].first);
            }
        }
    }
}

// Minutiae crowded on a coarse grid share many whole distances: the eight
// neighbours are the nearest with ties going to the lower record, and the
// bearings, near and far, follow the arctangent.
TEST(Template, NeighboursOnTiesGoToTheLowerRecordAndBearingsHoldAtAnyDistance)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const int n = 9 + int(rng() % 91);
        const int spread = seed % 3 == 0 ? 288 : 24 + int(seed) * 8; // crowded, and spread over the image
        std::vector<std::uint32_t> words;
        for (int i = 0; i < n; ++i)
            words.push_back(packMinutia({int(rng() % std::uint32_t(spread)) / 4 * 4 % 288,
                                         int(rng() % std::uint32_t(spread + 64)) / 3 * 3 % 352, int(rng() % 360)}));
        const auto t = build(words);
        Template p;
        ASSERT_EQ(parseTemplate(t.data(), p), TemplateStatus::Valid);
        for (int i = 0; i < p.count; ++i) {
            const MinutiaRecord &r = p.records[i];
            const auto expected = expectedNeighbours(p, i);
            for (int s = 0; s < kNeighbours; ++s) {
                const Neighbour &nb = r.neighbours[s];
                if (s >= int(expected.size())) {
                    EXPECT_EQ(nb.distance, 0);
                    continue;
                }
                EXPECT_EQ(nb.index, expected[std::size_t(s)].second) << "seed " << seed << " record " << i << " slot " << s;
                EXPECT_EQ(nb.bearing, expectedBearing(r, p.records[nb.index]));
            }
        }
    }
    // Every offset where neighbours usually lie (both signs of each axis,
    // the axes themselves), then a coarse sweep of the far ones.
    for (int dy = -300; dy <= 300; dy += std::abs(dy) <= 140 ? 1 : 7)
        for (int dx = -352; dx <= 352; dx += std::abs(dx) <= 140 && std::abs(dy) <= 140 ? 1 : 5) {
            const int steps = (dy || dx) ? int(std::lround(std::atan2(double(dy), double(dx)) * 256.0 / M_PI)) & 511 : 0;
            ASSERT_EQ(bearingDegrees(200 + dy, 200 + dx, 200, 200), steps * 180 / 255) << dy << ',' << dx;
        }
}

// Words are 9-bit fields, so a foreign list may place minutiae beyond the
// image and more than 511 pixels apart, or stack several on one position so
// that a record has fewer than eight neighbours: the slots still hold the
// nearest others, in order, with their bearings and relative keys.
TEST(Template, NeighboursHoldOverTheWholeNineBitGridAndOnStackedPositions)
{
    struct Case {
        const char *name;
        std::vector<Minutia> fixed; // placed first
        int random;                 // then this many at random
        int rows, columns;          // random positions below these
    };
    const Case cases[] = {
        {"whole grid", {}, 40, 512, 512},
        {"far apart", {{0, 0, 1}, {0, 511, 2}, {511, 0, 3}, {511, 511, 4}, {255, 0, 5}, {0, 255, 6}, {511, 255, 7},
                       {255, 511, 8}, {255, 255, 9}},
         0, 1, 1},
        {"one far outlier", {{511, 511, 10}}, 30, 288, 352},
        {"510 pixels apart", {{0, 0, 5}, {361, 361, 200}}, 20, 100, 100},
        {"stacked", {{50, 50, 1}, {50, 50, 2}, {50, 50, 3}, {50, 50, 4}, {50, 50, 5}, {50, 50, 6}, {50, 50, 7},
                     {50, 50, 8}, {50, 50, 9}, {60, 50, 10}, {50, 61, 11}},
         0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        std::vector<std::uint32_t> words;
        for (const Minutia &m : c.fixed)
            words.push_back(packMinutia(m));
        for (int i = 0; i < c.random; ++i)
            words.push_back(packMinutia({int(rng() % std::uint32_t(c.rows)), int(rng() % std::uint32_t(c.columns)),
                                         int(rng() % 360)}));
        const auto t = build(words);
        Template p;
        ASSERT_EQ(parseTemplate(t.data(), p), TemplateStatus::Valid);
        for (int i = 0; i < p.count; ++i) {
            const MinutiaRecord &r = p.records[i];
            const auto expected = expectedNeighbours(p, i);
            for (int s = 0; s < kNeighbours; ++s) {
                const Neighbour &nb = r.neighbours[s];
                if (s >= int(expected.size())) {
                    EXPECT_EQ(nb.distance, 0) << i << ' ' << s;
                    EXPECT_EQ(t[std::size_t(4 + kRecordBytes * i + 36 + s)], 0xFF) << i << ' ' << s;
                    continue;
                }
                ASSERT_EQ(nb.index, expected[std::size_t(s)].second) << i << ' ' << s;
                EXPECT_EQ(nb.distance, expected[std::size_t(s)].first) << i << ' ' << s;
                const MinutiaRecord &o = p.records[nb.index];
                EXPECT_EQ(nb.bearing, expectedBearing(r, o)) << i << ' ' << s;
                EXPECT_EQ(nb.relativeKey, (o.key - r.key + 360) % 360) << i << ' ' << s;
            }
        }
    }
}

TEST(Template, BearingFollowsTheFiveHundredTwelveStepCircle)
{
    struct Case {
        int dRow, dCol, degrees;
    } cases[] = { // steps x 180 / 255: 384 steps read 271 degrees, 511 steps 360
        {0, 5, 0}, {5, 0, 90}, {0, -5, 180}, {-5, 0, 271}, {5, 5, 45}, {-1, 100, 360}};
    for (const Case &c : cases)
        EXPECT_EQ(bearingDegrees(100 + c.dRow, 100 + c.dCol, 100, 100), c.degrees) << c.dRow << ',' << c.dCol;
}

TEST(Template, OrientationSamplesAreRelativeToTheKeyAndZeroOutside)
{
    DegreeMap map;
    std::fill(std::begin(map.value), std::end(map.value), std::uint16_t(91)); // 90 degrees
    // One minutia in the middle (samples all inside), one near a corner.
    std::vector<std::uint32_t> w = randomWords(9, 11);
    for (auto &x : w)
        x = packMinutia({144, 176, 30}); // direction 30 -> key 330
    w[0] = packMinutia({5, 5, 300});       // key 60
    for (int i = 1; i < 9; ++i)
        w[std::size_t(i)] = packMinutia({140 + i, 170 + i, 30});
    const auto t = build(w, &map);
    Template p;
    ASSERT_EQ(parseTemplate(t.data(), p), TemplateStatus::Valid);
    for (int i = 0; i < p.count; ++i) {
        const MinutiaRecord &r = p.records[i];
        const std::uint8_t expected = std::uint8_t(((91 - r.key) % 180 + 180) % 180 + 1);
        int zeros = 0;
        for (int m = 0; m < kSamplesPerSet; ++m) {
            for (std::uint8_t s : {r.inner[m], r.outer[m]}) {
                if (s == 0)
                    ++zeros;
                else
                    EXPECT_EQ(s, expected);
            }
        }
        if (r.row == 5)
            EXPECT_GT(zeros, 8) << "points outside the image are not sampled";
        else
            EXPECT_EQ(zeros, 0);
    }
    // Without a map every sample stays zero.
    const auto bare = build(w);
    ASSERT_EQ(parseTemplate(bare.data(), p), TemplateStatus::Valid);
    for (int i = 0; i < p.count; ++i)
        for (int m = 0; m < kSamplesPerSet; ++m)
            EXPECT_EQ(p.records[i].inner[m] | p.records[i].outer[m], 0);
}

TEST(Template, MalformedHeadersAreRejected)
{
    auto t = build(randomWords(20, 5));
    Template p;
    storeWord(t.data(), templateHeader(101));
    EXPECT_EQ(parseTemplate(t.data(), p), TemplateStatus::Malformed);
    storeWord(t.data(), (20u << 16) | 100u);
    EXPECT_EQ(parseTemplate(t.data(), p), TemplateStatus::Malformed);
    EXPECT_EQ(p.count, 0);
}

TEST(CompactTemplate, WritesCountAndWordsAndZeroesTheRest)
{
    const auto w = randomWords(30, 9);
    std::vector<std::uint8_t> c(kCompactSize, 0xCD);
    writeCompact(w.data(), 30, c.data());
    const CompactTemplate t = readCompact(c.data());
    EXPECT_EQ(t.count, 30u);
    EXPECT_TRUE(t.valid());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(t.words[i], i < 30 ? w[std::size_t(i)] : 0u);
    storeWord(c.data(), 100);
    EXPECT_FALSE(readCompact(c.data()).valid());
}

TEST(Padding, FiveToEightMinutiaeArePaddedToNineFromTheFirstOnes)
{
    for (int n = 5; n <= 8; ++n) {
        std::vector<std::uint32_t> w = randomWords(n, unsigned(40 + n));
        w.resize(9);
        ASSERT_EQ(padMinutiaWords(w.data(), n), 9);
        for (int i = n; i < 9; ++i) {
            const std::uint32_t src = w[std::size_t(i - n)];
            const std::uint32_t added = w[std::size_t(i)];
            EXPECT_EQ(added & 0x3FF, ((src & 0x3FF) + 1) & 0x3FF);
            EXPECT_EQ((added >> 10) & 0x3FF, (((src >> 10) & 0x3FF) + 1) & 0x3FF);
            EXPECT_EQ(added >> 20, (src >> 20) & 0x1FF);
        }
    }
    std::vector<std::uint32_t> w = randomWords(10, 1);
    EXPECT_EQ(padMinutiaWords(w.data(), 4), 4);
    EXPECT_EQ(padMinutiaWords(w.data(), 9), 9);
}

// The layout runs on 256-bit lanes where the processor has them: both
// forms give the same records, slot for slot, on every count around the
// groups of eight and sixteen, crowded and spread minutiae, many of one
// key, stacked ones (fewer than eight neighbours) and neighbours at the
// edge of the bearing table (127 and 128 pixels off on either axis).
TEST(Template, WideAndNarrowLanesGiveTheSameLayout)
{
    struct LanesGuard {
        bool saved = layoutWideLanes();
        ~LanesGuard() { layoutWideLanes() = saved; }
    } guard;
    std::vector<std::vector<std::uint32_t>> inputs;
    for (int n : {9, 15, 16, 17, 24, 31, 32, 33, 48, 63, 64, 65, 67, 80, 92, 96, 97, 99, 100})
        for (unsigned seed = 1; seed <= 3; ++seed) {
            std::mt19937 rng(seed * 1000u + unsigned(n));
            const int rows = seed == 1 ? 288 : seed == 2 ? 90 : 20, columns = seed == 1 ? 352 : seed == 2 ? 120 : 24;
            std::vector<std::uint32_t> w;
            for (int i = 0; i < n; ++i)
                w.push_back(packMinutia({int(rng() % std::uint32_t(rows)) + 20, int(rng() % std::uint32_t(columns)) + 20,
                                         int(rng() % 360)}));
            inputs.push_back(w);
        }
    // Many records of one key (ties kept in input order), direction 0 (key
    // 360) and fields beyond 359 (read modulo 360), on every group count.
    for (int n : {9, 17, 33, 49, 65, 81, 100}) {
        std::vector<std::uint32_t> w;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t direction = i % 3 == 0 ? 0u : i % 3 == 1 ? 90u : 450u;
            w.push_back(std::uint32_t(20 + (i * 37) % 250) | (std::uint32_t(20 + (i * 53) % 310) << 9) | (direction << 18));
        }
        inputs.push_back(w);
    }
    // Nine records on one place and a few others; records at the table's edge.
    std::vector<std::uint32_t> stacked(12, packMinutia({50, 50, 7}));
    stacked[9] = packMinutia({60, 50, 10}), stacked[10] = packMinutia({50, 61, 11}), stacked[11] = packMinutia({200, 300, 3});
    inputs.push_back(stacked);
    // Records sharing a place with records of other groups of sixteen (no
    // neighbour at distance 0, whichever group's rows give the distance).
    for (int n : {40, 99}) {
        std::vector<std::uint32_t> shared;
        for (int i = 0; i < n; ++i)
            shared.push_back(packMinutia({30 + (i % 13) * 17, 40 + (i % 13) * 11 + (i % 7 == 0 ? 3 : 0), (i * 29) % 360}));
        inputs.push_back(shared);
    }
    // Records of one group on a few places, in key order, so that every
    // quarter of a group's block against itself meets records at distance
    // 0 and ties between equal distances.
    for (int n : {16, 32, 45}) {
        std::vector<std::uint32_t> few;
        for (int i = 0; i < n; ++i)
            few.push_back(packMinutia({60 + (i % 6) * 23, 80 + (i % 6) * (i % 2 == 0 ? 9 : 14), i + 1}));
        inputs.push_back(few);
    }
    for (int far : {127, 128}) {
        std::vector<std::uint32_t> edge;
        for (int i = 0; i < 9; ++i)
            edge.push_back(packMinutia({140 + (i % 3 == 1 ? far : i % 3 == 2 ? -far : 0),
                                        170 + (i / 3 == 1 ? far : i / 3 == 2 ? -far : 0), 40 * i}));
        inputs.push_back(edge);
    }
    for (std::size_t c = 0; c < inputs.size(); ++c) {
        const auto &w = inputs[c];
        TemplateLayout wide, narrow;
        layoutWideLanes() = true;
        ASSERT_TRUE(layOutTemplate(w.data(), int(w.size()), wide));
        const auto wideBytes = build(w);
        layoutWideLanes() = false;
        ASSERT_TRUE(layOutTemplate(w.data(), int(w.size()), narrow));
        const auto narrowBytes = build(w);
        ASSERT_EQ(wide.count, narrow.count);
        const std::size_t n = std::size_t(wide.count);
        EXPECT_EQ(std::memcmp(wide.record, narrow.record, sizeof wide.record[0] * n), 0) << "input " << c;
        EXPECT_EQ(std::memcmp(wide.distance, narrow.distance, sizeof wide.distance[0] * n), 0) << "input " << c;
        EXPECT_EQ(std::memcmp(wide.index, narrow.index, sizeof wide.index[0] * n), 0) << "input " << c;
        EXPECT_EQ(std::memcmp(wide.bearing, narrow.bearing, sizeof wide.bearing[0] * n), 0) << "input " << c;
        EXPECT_EQ(std::memcmp(wide.relativeKey, narrow.relativeKey, sizeof wide.relativeKey[0] * n), 0) << "input " << c;
        EXPECT_EQ(wideBytes, narrowBytes) << "input " << c;
        // And both are the nearest records with the arctangent's bearings.
        Template p;
        ASSERT_EQ(parseTemplate(wideBytes.data(), p), TemplateStatus::Valid);
        for (int i = 0; i < p.count; ++i) {
            const auto expected = expectedNeighbours(p, i);
            for (int s = 0; s < kNeighbours && s < int(expected.size()); ++s) {
                const Neighbour &nb = p.records[i].neighbours[s];
                ASSERT_EQ(nb.index, expected[std::size_t(s)].second) << "input " << c << " record " << i;
                EXPECT_EQ(nb.bearing, expectedBearing(p.records[i], p.records[nb.index]));
            }
        }
    }
}
