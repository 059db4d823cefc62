// Prints as other sensors give them: the shared prints transformed (another
// resolution, contrast, background, noise, blur, position, rotation) still
// give templates; noisy prints on a grey background still match their
// finger and not another; prints on a surround darker than their valleys
// do not match other fingers; prints of lowered contrast match their finger
// and not another; a frame of its own grey around the platen gives no
// minutiae along it; the departures of the working stages measure what a
// change of the image moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "extract/eval/departures.h"
#include "extract/eval/perturb.h"
#include "extract/extract.h"
#include "extract/template.h"
#include "extract/tests/pgm.h"
#include "match/compare.h"
#include "match/params.h"
#include "match/security.h"

using namespace pelorin;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes loadImage(const std::string &set, int finger, int impression)
{
    return testdata::readPgm(testdata::fingerprintPath(set, finger, impression), perturb::kCols, perturb::kRows);
}

struct Extracted {
    Bytes record = Bytes(kRecordSize);
    int minutiae = 0;
};

Extracted extract(const Bytes &image)
{
    Extracted e;
    e.minutiae = extractFeatures(image.data(), e.record.data()).minutiae;
    return e;
}

int score9052(const Extracted &a, const Extracted &b)
{
    return int(matchFull(a.record.data(), b.record.data(), kCompareParams) >> 16);
}

class Perturbed : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildAlgorithmTables(); }
};

// Every transformation of the evaluation leaves a clear print with a
// template, on every sensor.
TEST_F(Perturbed, EveryTransformedPrintGivesATemplate)
{
    const char *const sets[] = {"fvc2000-db2b", "fvc2002-db1b", "fvc2002-db3b", "fvc2004-db2b"};
    for (const char *set : sets)
        for (int finger : {101, 106}) {
            const Bytes image = loadImage(set, finger, 1);
            ASSERT_FALSE(image.empty()) << set;
            for (const perturb::Transform &t : perturb::standardTransforms()) {
                const Extracted e = extract(perturb::apply(t, image));
                EXPECT_GE(e.minutiae, 9) << set << ' ' << finger << "_1 " << t.name;
            }
        }
}

// Additive noise on a grey-background sensor whose frame is saturated: the
// noise spread the frame below 255, the contrast stretch took it for the
// print's brightest grey and flattened the print, and the noise in the
// background became ridges and false minutiae. These genuine attempts
// scored from 0 to 1,400, far below level 4.
TEST_F(Perturbed, NoisyGreyBackgroundPrintsMatchTheirFinger)
{
    const perturb::Transform *noise = perturb::findTransform("noise-6");
    ASSERT_NE(noise, nullptr);
    const int level4 = thresholdForLevel(LevelKind::Full9052, 4);
    auto noisy = [&](int finger, int impression) {
        const Bytes image = loadImage("fvc2002-db3b", finger, impression);
        EXPECT_FALSE(image.empty());
        return extract(perturb::apply(*noise, image));
    };
    const Extracted a2 = noisy(101, 2), a7 = noisy(101, 7), b1 = noisy(102, 1), b2 = noisy(102, 2);
    for (const Extracted *e : {&a2, &a7, &b1, &b2})
        EXPECT_LE(e->minutiae, 50); // not the background's noise
    struct Case {
        const char *name;
        const Extracted &a, &b;
        bool genuine;
    };
    const Case cases[] = {
        {"101_2 / 101_7", a2, a7, true},   {"102_1 / 102_2", b1, b2, true},
        {"101_7 / 102_2", a7, b2, false},  {"101_2 / 102_1", a2, b1, false},
    };
    for (const Case &c : cases) {
        const int s = score9052(c.a, c.b);
        if (c.genuine)
            EXPECT_GE(s, level4) << c.name;
        else
            EXPECT_LT(s, level4) << c.name;
    }
}

// A surround darker than the valleys: its step to the print made the
// blocks beyond the outline foreground, the band-pass filter made a ridge
// of the flat dark band, and every ridge of the outline ran into it, a row
// of false bifurcations that impostors shared (these scored 3,100 to
// 3,200, above level 4, and the genuine attempt 1,950).
TEST_F(Perturbed, PrintsOnADarkerSurroundDoNotMatchOtherFingers)
{
    const perturb::Transform *grey = perturb::findTransform("bg-grey");
    ASSERT_NE(grey, nullptr);
    const int level4 = thresholdForLevel(LevelKind::Full9052, 4);
    auto onGrey = [&](int finger, int impression) {
        const Bytes image = loadImage("fvc2000-db2b", finger, impression);
        EXPECT_FALSE(image.empty());
        return extract(perturb::apply(*grey, image));
    };
    const Extracted a = onGrey(101, 7), b = onGrey(108, 4), c = onGrey(104, 3), d = onGrey(105, 8);
    const Extracted g1 = onGrey(108, 1), g5 = onGrey(108, 5);
    EXPECT_LT(score9052(a, b), level4) << "101_7 / 108_4";
    EXPECT_LT(score9052(c, d), level4) << "104_3 / 105_8";
    EXPECT_GE(score9052(g1, g5), level4) << "108_1 / 108_5";
}

// A darker surround around a platen of its own grey (this sensor's platen
// lies at 170 to 220 inside a white frame): the surround meets the platen
// itself. The skin widened over the white kept a band of it along the
// platen's straight edges, at the same place in every impression, and
// impostors shared the ridge endings on that line (109_3 / 110_2 scored
// 3,670 and 102_1 / 110_6 3,522 on the dark surround; 9 of 2,880
// impostors passed level 4 on either surround). A print whose valleys reach white keeps them.
TEST(PerturbTransforms, ADarkerSurroundLeavesNoWhiteAlongAPlaten)
{
    auto brightPixels = [](const Bytes &image) {
        int n = 0;
        for (std::uint8_t v : image)
            n += v >= 240;
        return n;
    };
    for (const char *name : {"bg-grey", "bg-dark"}) {
        const perturb::Transform *t = perturb::findTransform(name);
        ASSERT_NE(t, nullptr);
        for (int finger : {101, 110}) {
            const Bytes image = loadImage("fvc2004-db2b", finger, 3);
            ASSERT_FALSE(image.empty());
            EXPECT_EQ(brightPixels(perturb::apply(*t, image)), 0) << name << " fvc2004-db2b " << finger << "_3";
        }
        const Bytes white = loadImage("fvc2000-db2b", 101, 1);
        ASSERT_FALSE(white.empty());
        EXPECT_GT(brightPixels(perturb::apply(*t, white)), brightPixels(white) / 4) << name << " fvc2000-db2b 101_1";
    }
}

TEST_F(Perturbed, PrintsOnADarkerFrameAroundTheirPlatenDoNotMatchOtherFingers)
{
    const perturb::Transform *dark = perturb::findTransform("bg-dark");
    ASSERT_NE(dark, nullptr);
    const int level4 = thresholdForLevel(LevelKind::Full9052, 4);
    auto onDark = [&](int finger, int impression) {
        const Bytes image = loadImage("fvc2004-db2b", finger, impression);
        EXPECT_FALSE(image.empty());
        return extract(perturb::apply(*dark, image));
    };
    EXPECT_LT(score9052(onDark(109, 3), onDark(110, 2)), level4) << "109_3 / 110_2";
    EXPECT_LT(score9052(onDark(102, 1), onDark(110, 6)), level4) << "102_1 / 110_6";
}

// A frame of its own grey inside the image: the step from the platen to a
// grey or dark frame made a strip of foreground along it, where the
// band-pass filter made ridges of the step and the print's ridges ending
// near it gave rows of false bifurcations (five on fvc2002-db3b 101_1, 11
// to 24 pixels from its frame). No minutia lies within 16 pixels of the
// frame, on either sensor whose platen has a frame (fvc2002-db3b: upright
// bands at its sides; fvc2004-db2b: slanted), and every print keeps its
// template.
TEST_F(Perturbed, NoMinutiaeAlongAFrameOfItsOwnGrey)
{
    struct Case {
        const char *set;
        int finger, impression;
    };
    const Case cases[] = {{"fvc2002-db3b", 101, 1}, {"fvc2002-db3b", 104, 2}, {"fvc2002-db3b", 108, 5},
                          {"fvc2004-db2b", 101, 3}, {"fvc2004-db2b", 106, 2}, {"fvc2004-db2b", 110, 6}};
    for (const char *name : {"bg-grey", "bg-dark"}) {
        const perturb::Transform *t = perturb::findTransform(name);
        ASSERT_NE(t, nullptr);
        for (const Case &c : cases) {
            const Bytes image = loadImage(c.set, c.finger, c.impression);
            ASSERT_FALSE(image.empty());
            // The frame: the sensor's white before the transformation.
            auto nearFrame = [&](int row, int column) {
                for (int y = std::max(0, row - 16); y <= std::min(perturb::kRows - 1, row + 16); ++y)
                    for (int x = std::max(0, column - 16); x <= std::min(perturb::kCols - 1, column + 16); ++x)
                        if (image[std::size_t(y) * perturb::kCols + std::size_t(x)] == 255 &&
                            (y - row) * (y - row) + (x - column) * (x - column) <= 16 * 16)
                            return true;
                return false;
            };
            const Bytes framed = perturb::apply(*t, image);
            const std::string what = std::string(name) + ' ' + c.set + ' ' + std::to_string(c.finger) + '_' +
                                     std::to_string(c.impression);
            const auto found = findMinutiae(framed.data());
            EXPECT_GE(found.size(), 9u) << what;
            for (const FoundMinutia &f : found)
                EXPECT_FALSE(nearFrame(f.m.row, f.m.column)) << what << ": " << f.m.row << ", " << f.m.column;
        }
    }
}

// A sensor of lower contrast: the grey range about the mean times 0.4 left
// the white frame of this sensor's platen at about 210, no longer
// saturated, and the contrast stretch took it for the print's brightest
// grey, so the print kept only part of the range. Its valleys and ridges
// came out unlike the same finger's at full contrast: these genuine
// attempts scored 800 to 1,600 and these impostors 3,050 to 3,200, both on
// the wrong side of level 4.
TEST_F(Perturbed, LowContrastPrintsMatchTheirFingerAndNotOthers)
{
    const perturb::Transform *low = perturb::findTransform("contrast-0.4");
    ASSERT_NE(low, nullptr);
    const int level4 = thresholdForLevel(LevelKind::Full9052, 4);
    auto lowered = [&](int finger, int impression) {
        const Bytes image = loadImage("fvc2004-db2b", finger, impression);
        EXPECT_FALSE(image.empty());
        return extract(perturb::apply(*low, image));
    };
    struct Case {
        int fingerA, impressionA, fingerB, impressionB;
    };
    const Case genuine[] = {{103, 3, 103, 6}, {110, 1, 110, 3}};
    const Case impostor[] = {{102, 6, 109, 4}, {108, 3, 110, 4}};
    auto name = [](const Case &c) {
        return std::to_string(c.fingerA) + '_' + std::to_string(c.impressionA) + " / " + std::to_string(c.fingerB) +
               '_' + std::to_string(c.impressionB);
    };
    for (const Case &c : genuine)
        EXPECT_GE(score9052(lowered(c.fingerA, c.impressionA), lowered(c.fingerB, c.impressionB)), level4) << name(c);
    for (const Case &c : impostor)
        EXPECT_LT(score9052(lowered(c.fingerA, c.impressionA), lowered(c.fingerB, c.impressionB)), level4) << name(c);
}

// The transformations themselves: the image as it is stays as it is, every
// other keeps the frame's size, and the noise is its own for each image
// but the same on every run.
TEST(PerturbTransforms, KeepTheFrameAndRepeat)
{
    const Bytes a = loadImage("fvc2002-db1b", 101, 1), b = loadImage("fvc2002-db1b", 101, 2);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(perturb::apply(*perturb::findTransform("none"), a), a);
    for (const perturb::Transform &t : perturb::standardTransforms())
        EXPECT_EQ(perturb::apply(t, a).size(), a.size()) << t.name;
    const perturb::Transform &noise = *perturb::findTransform("noise-12");
    EXPECT_EQ(perturb::apply(noise, a), perturb::apply(noise, a));
    const Bytes na = perturb::apply(noise, a), nb = perturb::apply(noise, b);
    int sameShift = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sameShift += int(na[i]) - a[i] == int(nb[i]) - b[i] && a[i] > 20 && a[i] < 235 && b[i] > 20 && b[i] < 235;
    EXPECT_LT(sameShift, int(a.size()) / 8);
    EXPECT_EQ(perturb::findTransform("no such"), nullptr);
}

// Dry and wet skin, measured against the print as it came: a pixel is dark
// below the original's mean over 9 x 9 pixels, and the dark pixels of the
// print fall into pieces (4-connected, two pixels or more). Dry skin lightens
// ridges, so the print has fewer dark pixels and its ridges break into more
// pieces; wet skin spreads the dark, so there are more dark pixels and the
// ridges join into fewer pieces; the stronger of each goes further. Both
// touch only patches of the print (the image beyond it stays as it is) and
// each impression has its own patches, the same on every run.
TEST(PerturbTransforms, DrySkinBreaksRidgesAndWetSkinJoinsThem)
{
    struct Figures {
        int dark = 0, pieces = 0, changed = 0, outside = 0;
    };
    auto measure = [](const Bytes &original, const Bytes &image) {
        const auto mask = perturb::printMask(original);
        std::vector<int> sum((perturb::kCols + 1) * (perturb::kRows + 1));
        auto at = [&](int y, int x) -> int & { return sum[std::size_t(y) * (perturb::kCols + 1) + std::size_t(x)]; };
        for (int y = 0; y < perturb::kRows; ++y)
            for (int x = 0; x < perturb::kCols; ++x)
                at(y + 1, x + 1) = original[std::size_t(y) * perturb::kCols + std::size_t(x)] + at(y, x + 1) + at(y + 1, x) - at(y, x);
        std::vector<std::uint8_t> dark(original.size());
        Figures f;
        for (int y = 0; y < perturb::kRows; ++y)
            for (int x = 0; x < perturb::kCols; ++x) {
                const std::size_t i = std::size_t(y) * perturb::kCols + std::size_t(x);
                const int y0 = std::max(0, y - 4), y1 = std::min(perturb::kRows, y + 5);
                const int x0 = std::max(0, x - 4), x1 = std::min(perturb::kCols, x + 5);
                const double mean = double(at(y1, x1) - at(y0, x1) - at(y1, x0) + at(y0, x0)) / ((y1 - y0) * (x1 - x0));
                const bool nearPrint = [&] {
                    for (int yy = std::max(0, y - 8); yy < std::min(perturb::kRows, y + 9); ++yy)
                        for (int xx = std::max(0, x - 8); xx < std::min(perturb::kCols, x + 9); ++xx)
                            if (mask[std::size_t(yy) * perturb::kCols + std::size_t(xx)])
                                return true;
                    return false;
                }();
                if (!nearPrint) {
                    f.outside += image[i] != original[i];
                    continue;
                }
                if (!mask[i])
                    continue;
                dark[i] = image[i] < mean;
                f.dark += dark[i];
                f.changed += std::abs(int(image[i]) - int(original[i])) > 16;
            }
        std::vector<std::uint8_t> seen(dark.size());
        std::vector<std::size_t> stack;
        for (std::size_t start = 0; start < dark.size(); ++start) {
            if (!dark[start] || seen[start])
                continue;
            int size = 0;
            stack.assign(1, start);
            seen[start] = 1;
            while (!stack.empty()) {
                const std::size_t i = stack.back();
                stack.pop_back();
                ++size;
                const int y = int(i / perturb::kCols), x = int(i % perturb::kCols);
                const int next[4][2] = {{y - 1, x}, {y + 1, x}, {y, x - 1}, {y, x + 1}};
                for (const auto &n : next)
                    if (n[0] >= 0 && n[1] >= 0 && n[0] < perturb::kRows && n[1] < perturb::kCols) {
                        const std::size_t j = std::size_t(n[0]) * perturb::kCols + std::size_t(n[1]);
                        if (dark[j] && !seen[j]) {
                            seen[j] = 1;
                            stack.push_back(j);
                        }
                    }
            }
            f.pieces += size >= 2;
        }
        return f;
    };
    const char *const sets[] = {"fvc2000-db2b", "fvc2002-db1b", "fvc2002-db3b", "fvc2004-db2b"};
    for (const char *set : sets) {
        const Bytes image = loadImage(set, 103, 2);
        ASSERT_FALSE(image.empty()) << set;
        const Figures as = measure(image, image);
        std::map<std::string, Figures> f;
        for (const char *name : {"dry-1", "dry-2", "wet-1", "wet-2"}) {
            const perturb::Transform *t = perturb::findTransform(name);
            ASSERT_NE(t, nullptr) << name;
            const Bytes changed = perturb::apply(*t, image);
            EXPECT_EQ(changed, perturb::apply(*t, image)) << name;
            f[name] = measure(image, changed);
            EXPECT_EQ(f[name].outside, 0) << set << ' ' << name;
        }
        auto pieceSize = [](const Figures &g) { return double(g.dark) / std::max(1, g.pieces); };
        const Figures &dry1 = f["dry-1"], &dry2 = f["dry-2"], &wet1 = f["wet-1"], &wet2 = f["wet-2"];
        EXPECT_LT(dry2.dark, dry1.dark) << set;
        EXPECT_LT(dry1.dark, as.dark) << set;
        EXPECT_GT(wet1.dark, as.dark) << set;
        EXPECT_GT(wet2.dark, wet1.dark) << set;
        EXPECT_LT(pieceSize(dry1), pieceSize(as)) << set;
        EXPECT_LT(pieceSize(dry2), pieceSize(as)) << set;
        EXPECT_GT(pieceSize(wet1), 1.5 * pieceSize(as)) << set;
        EXPECT_GT(pieceSize(wet2), pieceSize(wet1)) << set;
        EXPECT_GT(dry2.changed, dry1.changed) << set;
        EXPECT_GT(wet2.changed, wet1.changed) << set;
        EXPECT_GT(dry1.changed, 0) << set;
    }
}

// The stage departures that tell where a change of the grey response does
// its harm: none for the print against itself, some for a bent grey scale
// (more than for a linear contrast change, which the stretch undoes), and
// none, without reading past the end, for stages of another size.
TEST(StageDepartures, MeasureWhatAChangeMoves)
{
    const Bytes image = loadImage("fvc2002-db3b", 101, 1);
    ASSERT_FALSE(image.empty());
    const ExtractionStages as = extractionStages(image.data());
    ASSERT_GT(as.minutiae.size(), 8u);

    const perturb::Departures same = perturb::compareStages(as, as);
    EXPECT_EQ(same.mask, 0);
    EXPECT_EQ(same.normalised, 0);
    EXPECT_EQ(same.binary, 0);
    EXPECT_EQ(same.skeleton, 0);
    EXPECT_EQ(same.minutiae, 1);
    EXPECT_EQ(same.count, 0);

    const perturb::Transform *bent = perturb::findTransform("gamma-2");
    const perturb::Transform *flat = perturb::findTransform("contrast-0.4");
    ASSERT_TRUE(bent && flat);
    const perturb::Departures b = perturb::compareStages(as, extractionStages(perturb::apply(*bent, image).data()));
    const perturb::Departures f = perturb::compareStages(as, extractionStages(perturb::apply(*flat, image).data()));
    EXPECT_GT(b.normalised, f.normalised);
    EXPECT_GT(b.binary, 0);
    EXPECT_LT(b.minutiae, 1);
    EXPECT_GT(b.minutiae, 0.5);

    ExtractionStages cut = as;
    cut.mask.resize(100);
    cut.skeleton.clear();
    const perturb::Departures none = perturb::compareStages(as, cut);
    EXPECT_EQ(none.mask, 0);
    EXPECT_EQ(none.minutiae, 0);
    EXPECT_EQ(none.count, 0);
}

} // namespace
