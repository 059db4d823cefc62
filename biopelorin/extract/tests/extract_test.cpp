#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "biopelorin.h"
#include "extract/extract.h"
#include "extract/tests/alignment.h"
#include "extract/tests/pgm.h"

using namespace pelorin;

namespace {

std::vector<std::uint8_t> image(int finger, int impression)
{
    auto img = testdata::readPgm(testdata::fingerprintPath(finger, impression));
    EXPECT_FALSE(img.empty()) << "missing image " << finger << '_' << impression;
    return img;
}

bool allZero(const std::vector<std::uint8_t> &v)
{
    return std::all_of(v.begin(), v.end(), [](std::uint8_t b) { return b == 0; });
}

// Checks everything a record must satisfy whatever the image was.
void expectConsistentRecord(const std::vector<std::uint8_t> &record)
{
    const CompactTemplate compact = readCompact(record.data() + kCompactOffset);
    ASSERT_GE(compact.count, 9u);
    ASSERT_LE(compact.count, 99u);
    Template t;
    ASSERT_EQ(parseTemplate(record.data(), t), TemplateStatus::Valid);
    ASSERT_EQ(std::uint32_t(t.count), compact.count);
    EXPECT_EQ(loadWord(record.data()), templateHeader(t.count));

    // The records are the compact words, sorted by key, nothing lost.
    std::multimap<int, std::tuple<int, int>> fromWords;
    for (std::uint32_t i = 0; i < compact.count; ++i) {
        EXPECT_EQ(compact.words[i] >> 27, 0u);
        const Minutia m = unpackMinutia(compact.words[i]);
        EXPECT_LT(m.direction, 360);
        fromWords.insert({360 - m.direction, {m.row, m.column}});
    }
    for (std::uint32_t i = compact.count; i < 100; ++i)
        EXPECT_EQ(compact.words[i], 0u);
    auto it = fromWords.begin();
    for (int r = 0; r < t.count; ++r, ++it) {
        const MinutiaRecord &rec = t.records[r];
        if (r > 0)
            EXPECT_LE(t.records[r - 1].key, rec.key);
        EXPECT_EQ(rec.key, it->first);
        EXPECT_EQ(std::make_tuple(rec.row, rec.column), it->second);
        EXPECT_GE(rec.row, t.minRow);
        EXPECT_LE(rec.row, t.maxRow);
        EXPECT_GE(rec.column, t.minColumn);
        EXPECT_LE(rec.column, t.maxColumn);
        int previous = 0;
        for (const Neighbour &nb : rec.neighbours) {
            ASSERT_LT(nb.index, t.count);
            const MinutiaRecord &o = t.records[nb.index];
            const int dy = rec.row - o.row, dx = rec.column - o.column;
            EXPECT_EQ(nb.distance, int(std::sqrt(double(dy * dy + dx * dx))));
            EXPECT_GE(nb.distance, previous);
            previous = nb.distance;
            EXPECT_EQ(nb.relativeKey, (o.key - rec.key + 360) % 360);
        }
        for (int m = 0; m < kSamplesPerSet; ++m) {
            EXPECT_LE(rec.inner[m], 180);
            EXPECT_LE(rec.outer[m], 180);
        }
    }
    // The rest of the record past the used length of the template is zero.
    const int used = kRecordBytes * t.count + 1452;
    EXPECT_TRUE(std::all_of(record.begin() + used, record.begin() + kTemplateSize,
                            [](std::uint8_t b) { return b == 0; }));
}

} // namespace

TEST(Extract, BlankImagesGiveZeroAndAnAllZeroRecord)
{
    ASSERT_EQ(AlgoInit(), 1);
    for (int grey : {0, 128, 255}) {
        std::vector<std::uint8_t> blank(kImageSize, std::uint8_t(grey));
        std::vector<std::uint8_t> record(kRecordSize, 0x5A);
        EXPECT_EQ(ExtractFt(blank.data(), record.data()), 0) << grey;
        EXPECT_TRUE(allZero(record));
    }
}

// Images without ridges, as an empty sensor or a smudge gives them: shading
// and soft blobs have some contrast everywhere but must stay background,
// however far the segmentation adapts to faint prints.
TEST(Extract, ShadedImagesWithoutRidgesGiveNoTemplate)
{
    ASSERT_EQ(AlgoInit(), 1);
    struct Shade {
        const char *name;
        double (*grey)(int row, int column);
    };
    const Shade shades[] = {
        {"gradient", [](int, int c) { return 100 + c / 10.0; }},
        {"vignetting", [](int r, int c) { return 200 - 60 * std::hypot(r - 144.0, c - 176.0) / 230; }},
        {"soft blob", [](int r, int c) { return 180 - 80 * std::exp(-((r - 144.0) * (r - 144.0) + (c - 176.0) * (c - 176.0)) / 3000); }},
        {"dark smudge", [](int r, int c) { return 220 - 150 * std::exp(-((r - 100.0) * (r - 100.0) + (c - 220.0) * (c - 220.0)) / 900); }},
    };
    for (const Shade &shade : shades) {
        std::vector<std::uint8_t> image(kImageSize);
        for (int r = 0; r < kImageHeight; ++r)
            for (int c = 0; c < kImageWidth; ++c)
                image[std::size_t(r * kImageWidth + c)] =
                    std::uint8_t(std::clamp(int(std::lround(shade.grey(r, c))), 0, 255));
        std::vector<std::uint8_t> record(kRecordSize, 0x5A);
        EXPECT_EQ(ExtractFt(image.data(), record.data()), 0) << shade.name;
        EXPECT_TRUE(allZero(record)) << shade.name;
    }
}

// A sensor of lower gain gives its frame (or the white border put around a
// narrower print) one level above the print instead of at 255. Lowered that
// way, the frame must still count as saturated, not become the contrast
// stretch's bright point: the record stays the one of the white frame.
// Upright sides (a border added at both sides), a slanted platen edge, and
// a frame along the top and bottom only (the image turned: the sides are the
// rows there).
TEST(Extract, AFrameBelowWhiteCountsAsSaturated)
{
    ASSERT_EQ(AlgoInit(), 1);
    struct Case {
        const char *set;
        int finger, impression;
        bool turned; // rows and columns exchanged, the frame along the top and bottom
    };
    const Case cases[] = {
        {"fvc2002-db3b", 101, 1, false}, {"fvc2000-db2b", 104, 3, false},
        {"fvc2004-db2b", 103, 4, false}, {"fvc2004-db2b", 106, 2, false},
        {"fvc2002-db3b", 105, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.set) + ' ' + std::to_string(c.finger) + '_' + std::to_string(c.impression));
        std::vector<std::uint8_t> white = testdata::readPgm(testdata::fingerprintPath(c.set, c.finger, c.impression));
        ASSERT_FALSE(white.empty());
        if (c.turned) {
            // The print turned about its diagonal (a square from its middle,
            // mirrored out to the sides) and a white border put along the top
            // and the bottom instead of the sides.
            std::vector<std::uint8_t> turned(kImageSize);
            for (int r = 0; r < kImageHeight; ++r)
                for (int col = 0; col < kImageWidth; ++col) {
                    int k = col - 32;
                    k = k < 0 ? -1 - k : k >= kImageHeight ? 2 * kImageHeight - 1 - k : k;
                    turned[std::size_t(r * kImageWidth + col)] =
                        r < 20 || r >= kImageHeight - 20 ? 255 : white[std::size_t(k * kImageWidth + 32 + r)];
                }
            white = turned;
        }
        int below = 0;
        for (std::uint8_t v : white)
            if (v < 255)
                below = std::max<int>(below, v);
        std::vector<std::uint8_t> expected(kRecordSize);
        ASSERT_EQ(ExtractFt(white.data(), expected.data()), 1);
        for (int frame : {below + 1, (below + 256) / 2}) {
            std::vector<std::uint8_t> lowered = white;
            for (std::uint8_t &v : lowered)
                if (v == 255)
                    v = std::uint8_t(frame);
            std::vector<std::uint8_t> record(kRecordSize);
            ASSERT_EQ(ExtractFt(lowered.data(), record.data()), 1) << frame;
            EXPECT_TRUE(record == expected) << "frame at " << frame << " (the print's brightest at " << below << ')';
        }
    }
}

// An empty sensor inside its frame: shading without ridges gives no
// template whether the frame is white or lowered to one level above the
// shading (the frame no longer being the bright point, the shading is
// stretched, and must still stay background).
TEST(Extract, ShadingInsideALoweredFrameGivesNoTemplate)
{
    ASSERT_EQ(AlgoInit(), 1);
    struct Shade {
        const char *name;
        double (*grey)(int row, int column);
    };
    const Shade shades[] = {
        {"flat", [](int, int) { return 180.0; }},
        {"gradient", [](int, int c) { return 100 + c / 10.0; }},
        {"vignetting", [](int r, int c) { return 200 - 60 * std::hypot(r - 144.0, c - 176.0) / 230; }},
        {"dark smudge", [](int r, int c) { return 220 - 150 * std::exp(-((r - 100.0) * (r - 100.0) + (c - 220.0) * (c - 220.0)) / 900); }},
    };
    for (const Shade &shade : shades) {
        std::vector<std::uint8_t> image(kImageSize);
        int brightest = 0;
        for (int r = 0; r < kImageHeight; ++r)
            for (int c = 0; c < kImageWidth; ++c) {
                const int v = std::clamp(int(std::lround(shade.grey(r, c))), 0, 254);
                image[std::size_t(r * kImageWidth + c)] = std::uint8_t(v);
                brightest = std::max(brightest, v);
            }
        for (int frame : {255, brightest + 1}) {
            std::vector<std::uint8_t> framed = image;
            for (int r = 0; r < kImageHeight; ++r)
                for (int c = 0; c < kImageWidth; ++c)
                    if (c < 30 + r / 12 || c >= kImageWidth - 30 - r / 12) // slanted sides
                        framed[std::size_t(r * kImageWidth + c)] = std::uint8_t(frame);
            std::vector<std::uint8_t> record(kRecordSize, 0x5A);
            EXPECT_EQ(ExtractFt(framed.data(), record.data()), 0) << shade.name << ", frame at " << frame;
            EXPECT_TRUE(allZero(record)) << shade.name << ", frame at " << frame;
        }
    }
}

TEST(Extract, OddImagesGiveAConsistentRecordOrNone)
{
    AlgoInit();
    struct Case {
        const char *name;
        std::uint8_t (*pixel)(int row, int column);
    } cases[] = {
        {"noise", [](int r, int c) { return std::uint8_t((r * 7919 + c * 104729 + r * c * 31) % 251); }},
        {"checkerboard", [](int r, int c) { return std::uint8_t(((r / 3 + c / 3) % 2) * 255); }},
        {"fine stripes", [](int, int c) { return std::uint8_t(c % 3 ? 255 : 0); }},
        {"wide stripes", [](int r, int) { return std::uint8_t((r / 20) % 2 ? 230 : 20); }},
        {"ramp", [](int r, int c) { return std::uint8_t((r + c) * 255 / 640); }},
        {"dark half", [](int, int c) { return std::uint8_t(c < 176 ? 0 : 255); }},
        {"rings", [](int r, int c) {
             const int dr = r - 144, dc = c - 176;
             return std::uint8_t(dr * dr + dc * dc < 120 * 120 && (int(std::sqrt(double(dr * dr + dc * dc))) / 4) % 2 ? 40 : 220);
         }},
    };
    for (const Case &c : cases) {
        std::vector<std::uint8_t> img(kImageSize);
        for (int r = 0; r < kImageHeight; ++r)
            for (int col = 0; col < kImageWidth; ++col)
                img[std::size_t(r * kImageWidth + col)] = c.pixel(r, col);
        std::vector<std::uint8_t> record(kRecordSize, 0x3C);
        const int result = ExtractFt(img.data(), record.data());
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(result == 0 || result == 1);
        if (result == 0)
            EXPECT_TRUE(allZero(record));
        else
            expectConsistentRecord(record);
    }
    EXPECT_EQ(ExtractFt(nullptr, std::vector<std::uint8_t>(kRecordSize).data()), -1);
}

TEST(Extract, RealImagesGiveWellFormedRecords)
{
    ASSERT_EQ(AlgoInit(), 1);
    int samplesSeen = 0;
    for (int finger = 101; finger <= 110; ++finger) {
        for (int impression : {1, 4}) {
            const auto img = image(finger, impression);
            std::vector<std::uint8_t> record(kRecordSize, 0x77);
            ASSERT_EQ(ExtractFt(img.data(), record.data()), 1) << finger << '_' << impression;
            expectConsistentRecord(record);
            Template t;
            parseTemplate(record.data(), t);
            EXPECT_GE(t.count, 12) << finger << '_' << impression << ": too few minutiae on a full print";
            for (int r = 0; r < t.count; ++r)
                for (int m = 0; m < kSamplesPerSet; ++m)
                    samplesSeen += t.records[r].inner[m] != 0;
        }
    }
    EXPECT_GT(samplesSeen, 1000) << "orientation samples are filled on real prints";
}

TEST(Extract, OutputIsDeterministicAndMatchesTheInternalEntry)
{
    AlgoInit();
    const auto img = image(105, 2);
    std::vector<std::uint8_t> a(kRecordSize), b(kRecordSize), c(kRecordSize);
    ASSERT_EQ(ExtractFt(img.data(), a.data()), 1);
    ASSERT_EQ(ExtractFt(img.data(), b.data()), 1);
    EXPECT_EQ(a, b);
    ExtractionExtras extras;
    const Extraction e = extractFeaturesDetailed(img.data(), c.data(), &extras);
    EXPECT_EQ(a, c);
    EXPECT_EQ(std::uint32_t(e.minutiae), readCompact(a.data() + kCompactOffset).count);
    EXPECT_GT(e.quality, 0);
    EXPECT_LE(e.quality, 100);
    // The block map is stored bottom row first: the print is in the middle
    // of the image and the map has both foreground and background.
    const auto fg = std::count(std::begin(extras.blockMap), std::end(extras.blockMap), 0);
    EXPECT_GT(fg, 88 * 72 / 4);
    EXPECT_LT(fg, 88 * 72);
}

// The normalisation's eight-position form (processors with AVX2) and its
// narrower loops give the same image and the same record; without AVX2
// both runs take the narrower loops.
TEST(Extract, WideAndNarrowNormalisationAgree)
{
    AlgoInit();
    const std::tuple<const char *, int, int> prints[] = {
        {"fvc2000-db2b", 102, 3}, {"fvc2002-db1b", 105, 2}, {"fvc2002-db3b", 101, 1}, {"fvc2004-db2b", 106, 8}};
    for (const auto &[set, finger, impression] : prints) {
        SCOPED_TRACE(std::string(set) + ' ' + std::to_string(finger) + '_' + std::to_string(impression));
        const auto img = testdata::readPgm(testdata::fingerprintPath(set, finger, impression));
        ASSERT_FALSE(img.empty());
        std::vector<std::uint8_t> wide(kRecordSize), narrow(kRecordSize);
        extractFeatures(img.data(), wide.data());
        const ExtractionStages wideStages = extractionStages(img.data());
        const bool before = allowWideNormalisation(false);
        extractFeatures(img.data(), narrow.data());
        const ExtractionStages narrowStages = extractionStages(img.data());
        allowWideNormalisation(before);
        EXPECT_TRUE(wideStages.normalised == narrowStages.normalised);
        EXPECT_TRUE(wide == narrow);
    }
}

TEST(Extract, FiveToEightMinutiaeArePaddedToNine)
{
    AlgoInit();
    // Keep only a square window of a print, white around it, and widen it
    // until 5 to 8 minutiae are found.
    bool tried = false;
    for (int finger : {101, 102, 103, 104}) {
        const auto img = image(finger, 1);
        for (int half = 24; half <= 120 && !tried; half += 4) {
            auto cut = img;
            for (int r = 0; r < kImageHeight; ++r)
                for (int c = 0; c < kImageWidth; ++c)
                    if (std::abs(r - 144) > half || std::abs(c - 176) > half)
                        cut[std::size_t(r * kImageWidth + c)] = 255;
            const auto found = findMinutiae(cut.data());
            if (found.size() < 5 || found.size() > 8)
                continue;
            tried = true;
            std::vector<std::uint8_t> record(kRecordSize);
            ASSERT_EQ(ExtractFt(cut.data(), record.data()), 1);
            const CompactTemplate compact = readCompact(record.data() + kCompactOffset);
            ASSERT_EQ(compact.count, 9u);
            const std::size_t n = found.size();
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_EQ(compact.words[i], packMinutia(found[i].m));
            for (std::size_t i = n; i < 9; ++i) {
                const std::uint32_t source = compact.words[i - n];
                EXPECT_EQ(compact.words[i], (((source & 0x3FF) + 1) & 0x3FF) |
                                                (((((source >> 10) & 0x3FF) + 1) & 0x3FF) << 10) |
                                                (source & (0x1FFu << 20)));
            }
            Template t;
            EXPECT_EQ(parseTemplate(record.data(), t), TemplateStatus::Valid);
            EXPECT_EQ(t.count, 9);
        }
    }
    EXPECT_TRUE(tried) << "no window of the sample prints gave 5 to 8 minutiae";
}

TEST(Extract, ImpressionsOfOneFingerAgreeFarMoreThanDifferentFingers)
{
    AlgoInit();
    const int fingers[] = {101, 103, 106, 109};
    std::vector<std::vector<testdata::Point>> sets;
    for (int f : fingers)
        for (int impression : {1, 2, 3})
            sets.push_back(testdata::pointsOf(findMinutiae(image(f, impression).data())));
    double genuine = 0, impostor = 0;
    int g = 0, im = 0, genuineAboveAllImpostors = 0;
    std::vector<double> genuineScores, impostorScores;
    for (std::size_t i = 0; i < sets.size(); ++i)
        for (std::size_t j = i + 1; j < sets.size(); ++j) {
            const double s = std::max(testdata::score(sets[i], sets[j]), testdata::score(sets[j], sets[i]));
            if (i / 3 == j / 3) {
                genuine += s, ++g;
                genuineScores.push_back(s);
            } else {
                impostor += s, ++im;
                impostorScores.push_back(s);
            }
        }
    genuine /= g;
    impostor /= im;
    EXPECT_GT(genuine, 4 * impostor) << "same finger " << genuine << ", different fingers " << impostor;
    const double worstImpostor = *std::max_element(impostorScores.begin(), impostorScores.end());
    for (double s : genuineScores)
        genuineAboveAllImpostors += s > worstImpostor;
    EXPECT_GE(genuineAboveAllImpostors, g * 2 / 3);
}

namespace {

// A print of straight ridges (period 9) turned by angle degrees, with one
// phase singularity at the centre: one more ridge on the side the angle
// points to, so exactly one minutia at (144, 176) whose ridge or valley runs
// towards angle. invert swaps ridges and valleys, turning a ridge ending into
// a bifurcation.
std::vector<std::uint8_t> singularity(int angle, bool invert)
{
    std::vector<std::uint8_t> img(kImageSize, 255);
    const double phi = angle * std::numbers::pi / 180;
    for (int r = 0; r < kImageHeight; ++r)
        for (int c = 0; c < kImageWidth; ++c) {
            const double dr = r - 144.0, dc = c - 176.0;
            if (dr * dr / (120.0 * 120.0) + dc * dc / (140.0 * 140.0) > 1)
                continue;
            const double u = dc * std::cos(phi) - dr * std::sin(phi); // along the angle, rows grow down
            const double v = dc * std::sin(phi) + dr * std::cos(phi);
            const double phase = 2 * std::numbers::pi * v / 9.0 + std::atan2(v, u);
            img[std::size_t(r * kImageWidth + c)] = std::uint8_t(128 + (invert ? 100 : -100) * std::cos(phase));
        }
    return img;
}

} // namespace

TEST(Extract, EndingsAndBifurcationsAreFoundWhereTheyAreAndPointAlongTheirLine)
{
    AlgoInit();
    for (int angle = 0; angle < 360; angle += 45) {
        bool sawEnding = false, sawBifurcation = false;
        for (bool invert : {false, true}) {
            const auto found = findMinutiae(singularity(angle, invert).data());
            std::vector<FoundMinutia> centre;
            for (const FoundMinutia &f : found)
                if (std::hypot(f.m.row - 144, f.m.column - 176) < 25)
                    centre.push_back(f);
            ASSERT_EQ(centre.size(), 1u) << "angle " << angle << (invert ? " inverted" : "");
            const Minutia &m = centre[0].m;
            EXPECT_LE(std::hypot(m.row - 144, m.column - 176), 5) << angle;
            EXPECT_LE(testdata::angleDiff(m.direction, angle), 10) << angle << ": direction " << m.direction;
            (centre[0].bifurcation ? sawBifurcation : sawEnding) = true;

            // The record carries the same minutia, with key 360 - direction;
            // with fewer than 5 minutiae in all there is no record.
            std::vector<std::uint8_t> record(kRecordSize, 0x11);
            const int result = ExtractFt(singularity(angle, invert).data(), record.data());
            if (found.size() < 5) {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(allZero(record));
                continue;
            }
            ASSERT_EQ(result, 1);
            Template t;
            ASSERT_EQ(parseTemplate(record.data(), t), TemplateStatus::Valid);
            bool listed = false;
            for (int i = 0; i < t.count; ++i)
                listed |= t.records[i].row == m.row && t.records[i].column == m.column &&
                          t.records[i].key == 360 - m.direction;
            EXPECT_TRUE(listed) << angle;
        }
        EXPECT_TRUE(sawEnding && sawBifurcation) << "angle " << angle << ": one polarity ends a ridge, the other forks it";
    }
}

// fvc2000-db2b's sensor is narrower than the frame: its prints are centred
// on white, and their ridges run into the two straight white sides because
// the sensor's window ends there. Those ends are no minutiae. (Before they
// were dropped, one minutia in 13 of that set lay within 8 pixels of a
// side, most of them such ends; one in 67 now.)
TEST(Extract, RidgesCutByTheWhiteSidesOfANarrowerImageGiveNoMinutiae)
{
    AlgoInit();
    int minutiae = 0, atTheSides = 0;
    for (int finger = 101; finger <= 110; ++finger)
        for (int impression = 1; impression <= 8; ++impression) {
            const auto img = testdata::readPgm(testdata::fingerprintPath("fvc2000-db2b", finger, impression));
            ASSERT_FALSE(img.empty()) << finger << '_' << impression;
            // The white sides: the columns that are white from top to bottom.
            auto white = [&img](int c) {
                for (int r = 0; r < kImageHeight; ++r)
                    if (img[std::size_t(r * kImageWidth + c)] != 255)
                        return false;
                return true;
            };
            int left = 0, right = kImageWidth - 1;
            while (left < kImageWidth / 4 && white(left))
                ++left;
            while (right > kImageWidth * 3 / 4 && white(right))
                --right;
            ASSERT_GT(left, 16) << finger << '_' << impression;
            ASSERT_LT(right, kImageWidth - 17) << finger << '_' << impression;
            for (const FoundMinutia &f : findMinutiae(img.data())) {
                ++minutiae;
                atTheSides += std::min(f.m.column - left, right - f.m.column) < 8;
            }
        }
    EXPECT_GT(minutiae, 2500);
    EXPECT_LT(atTheSides * 40, minutiae) << atTheSides << " of " << minutiae << " within 8 pixels of a white side";
}

TEST(Extract, OrientationSamplesOfOneMinutiaAgreeBetweenImpressions)
{
    AlgoInit();
    // Mean folded difference of two 16-sample sets, over the samples present
    // in both; -1 when none is.
    auto meanDifference = [](const std::uint8_t *a, const std::uint8_t *b) {
        int sum = 0, n = 0;
        for (int i = 0; i < kSamplesPerSet; ++i) {
            if (!a[i] || !b[i])
                continue;
            int d = std::abs(a[i] - b[i]);
            sum += d <= 90 ? d : 180 - d;
            ++n;
        }
        return n ? sum / n : -1;
    };
    int pairedClose = 0, paired = 0, strangersClose = 0, strangers = 0;
    for (int finger = 101; finger <= 105; ++finger) {
        std::vector<std::uint8_t> ra(kRecordSize), rb(kRecordSize);
        ASSERT_EQ(ExtractFt(image(finger, 1).data(), ra.data()), 1);
        ASSERT_EQ(ExtractFt(image(finger, 2).data(), rb.data()), 1);
        auto ta = std::make_unique<Template>(), tb = std::make_unique<Template>();
        ASSERT_EQ(parseTemplate(ra.data(), *ta), TemplateStatus::Valid);
        ASSERT_EQ(parseTemplate(rb.data(), *tb), TemplateStatus::Valid);
        auto points = [](const Template &t) {
            std::vector<testdata::Point> pts;
            for (int i = 0; i < t.count; ++i)
                pts.push_back({double(t.records[i].row), double(t.records[i].column), (360 - t.records[i].key) % 360});
            return pts;
        };
        const auto pa = points(*ta), pb = points(*tb);
        const testdata::Alignment al = testdata::bestAlignment(pa, pb);
        const double r = al.rotation * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
        for (std::size_t i = 0; i < pa.size(); ++i) {
            const double x = c * pa[i].column + s * pa[i].row + al.columnShift;
            const double y = -s * pa[i].column + c * pa[i].row + al.rowShift;
            for (std::size_t k = 0; k < pb.size(); ++k) {
                const double d = std::hypot(pb[k].row - y, pb[k].column - x);
                const bool same = d < 8 && testdata::angleDiff(pa[i].direction + al.rotation, pb[k].direction) < 20;
                if (!same && d < 50)
                    continue;
                const int inner = meanDifference(ta->records[i].inner, tb->records[k].inner);
                const int outer = meanDifference(ta->records[i].outer, tb->records[k].outer);
                if (inner < 0 || outer < 0)
                    continue;
                const bool close = std::max(inner, outer) < 15;
                (same ? paired : strangers) += 1;
                (same ? pairedClose : strangersClose) += close;
            }
        }
    }
    ASSERT_GT(paired, 30);
    EXPECT_GT(pairedClose, paired * 8 / 10) << pairedClose << " of " << paired << " paired minutiae";
    EXPECT_LT(strangersClose, strangers * 3 / 10) << strangersClose << " of " << strangers << " unrelated minutiae";
}

// The working images handed to tools must show the same extraction, in image
// orientation: the mask is the block map, every ending lies on a ridge of the
// skeleton and of the binary image, every bifurcation on a valley line.
TEST(Extract, WorkingImagesShowTheExtractionInImageOrientation)
{
    AlgoInit();
    const auto img = image(103, 4);
    const ExtractionStages stages = extractionStages(img.data());
    const std::vector<FoundMinutia> found = findMinutiae(img.data());
    ASSERT_EQ(stages.minutiae.size(), found.size());
    ASSERT_GT(found.size(), 9u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(stages.minutiae[i].m.row, found[i].m.row);
        EXPECT_EQ(stages.minutiae[i].m.column, found[i].m.column);
        EXPECT_EQ(stages.minutiae[i].m.direction, found[i].m.direction);
        EXPECT_EQ(stages.minutiae[i].bifurcation, found[i].bifurcation);
    }
    const std::size_t pixels = std::size_t(kImageWidth * kImageHeight);
    for (const auto *v : {&stages.normalised, &stages.enhanced, &stages.binary, &stages.skeleton, &stages.mask,
                          &stages.period})
        ASSERT_EQ(v->size(), pixels);

    std::vector<std::uint8_t> record(kRecordSize);
    ExtractionExtras extras;
    extractFeaturesDetailed(img.data(), record.data(), &extras);
    int mismatched = 0;
    for (int r = 0; r < kImageHeight; ++r)
        for (int c = 0; c < kImageWidth; ++c) {
            const bool inMap = extras.blockMap[(71 - r / 4) * 88 + c / 4] == 0;
            mismatched += inMap != (stages.mask[std::size_t(r * kImageWidth + c)] == 255);
        }
    EXPECT_EQ(mismatched, 0);

    for (const FoundMinutia &f : found) {
        const std::size_t at = std::size_t(f.m.row * kImageWidth + f.m.column);
        EXPECT_EQ(stages.skeleton[at], f.bifurcation ? 128 : 255) << f.m.row << ',' << f.m.column;
        EXPECT_EQ(stages.mask[at], 255);
        if (!f.bifurcation)
            EXPECT_EQ(stages.binary[at], 255) << f.m.row << ',' << f.m.column;
        const int period = stages.period[at];
        EXPECT_GE(period, 4);
        EXPECT_LE(period, 16);
    }
}
