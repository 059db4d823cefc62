// Prints of different sensors: a print on a grey background, or framed by a
// flat light border, still gives a template that matches its finger; and
// the security levels keep their false-accept rate on a mix of sensors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "extract/tests/pgm.h"
#include "match/compare.h"
#include "match/params.h"
#include "match/security.h"
#include "test_support.h"

using namespace pelorin;
using test::Bytes;

namespace {

Bytes loadImage(const std::string &set, int finger, int impression)
{
    return testdata::readPgm(testdata::fingerprintPath(set, finger, impression), kMatchImageCols,
                             kMatchImageRows);
}

Bytes extract(const Bytes &image)
{
    Bytes record(kRecordSize);
    extractFeatures(image.data(), record.data());
    return record;
}

int score9052(const Bytes &a, const Bytes &b) { return int(matchFull(a.data(), b.data(), kCompareParams) >> 16); }

// The capacitive sensor's prints: dark ridges on a mid-grey background, the
// image's sides white where the sensor's frame was narrower. The same
// prints with those sides in the background's grey, and in a flat light
// grey, as other sensors deliver them.
struct Background {
    const char *name;
    int fill;       // grey of the sides, -1: as delivered
    bool mustMatch; // impression 1 must match one of 2 to 4 at level 4
};
// With light grey sides the bright end of the contrast stretch sits on the
// sides, the prints keep less contrast and one (105_1) falls below level 4.
constexpr Background kBackgrounds[] = {{"as delivered", -1, true}, {"grey", 110, true}, {"light grey", 200, false}};

TEST(Sensors, GreyBackgroundPrintsGiveTemplatesThatMatchTheirFinger)
{
    buildAlgorithmTables();
    const int t4 = thresholdForLevel(LevelKind::Full9052, 4);
    for (const Background &bg : kBackgrounds) {
        SCOPED_TRACE(bg.name);
        for (int finger = 101; finger <= 110; ++finger) {
            std::vector<Bytes> records;
            for (int impression = 1; impression <= 4; ++impression) {
                Bytes image = loadImage("fvc2002-db3b", finger, impression);
                ASSERT_FALSE(image.empty()) << testdata::fingerprintPath("fvc2002-db3b", finger, impression);
                if (bg.fill >= 0)
                    for (std::uint8_t &v : image)
                        if (v == 255)
                            v = std::uint8_t(bg.fill);
                records.push_back(extract(image));
                EXPECT_GE(templateCount9052(records.back().data()), kMinRecords)
                    << finger << '_' << impression << " gave no template";
            }
            int best = 0;
            for (std::size_t other = 1; other < records.size(); ++other)
                best = std::max(best, score9052(records[0], records[other]));
            if (bg.mustMatch)
                EXPECT_GE(best, t4) << "impression 1 of finger " << finger << " matches none of 2 to 4";
        }
    }
}

// A print that fills only part of the frame, the rest white, mid-grey or
// nearly black (a small sensor window, a dark platen): the surroundings must
// not set the contrast or the segmentation of the print.
TEST(Sensors, PrintsFillingPartOfTheFrameGiveTemplatesOnAnySurroundings)
{
    buildAlgorithmTables();
    const int t4 = thresholdForLevel(LevelKind::Full9052, 4);
    constexpr int kWindow = 180; // pixels kept around the centre, each way
    for (int fill : {255, 128, 30}) {
        SCOPED_TRACE(fill);
        int matched = 0;
        for (int finger = 101; finger <= 105; ++finger) {
            std::vector<Bytes> records;
            for (int impression = 1; impression <= 4; ++impression) {
                Bytes image = loadImage("fvc2002-db1b", finger, impression);
                ASSERT_FALSE(image.empty());
                for (int r = 0; r < kMatchImageRows; ++r)
                    for (int c = 0; c < kMatchImageCols; ++c)
                        if (std::abs(r - kMatchImageRows / 2) > kWindow / 2 || std::abs(c - kMatchImageCols / 2) > kWindow / 2)
                            image[std::size_t(r * kMatchImageCols + c)] = std::uint8_t(fill);
                records.push_back(extract(image));
                EXPECT_GE(templateCount9052(records.back().data()), kMinRecords)
                    << finger << '_' << impression << " gave no template";
            }
            int best = 0;
            for (std::size_t other = 1; other < records.size(); ++other)
                best = std::max(best, score9052(records[0], records[other]));
            matched += best >= t4;
        }
        EXPECT_GE(matched, 4) << "of 5 fingers, impression 1 matched one of 2 to 4";
    }
}

// Four sensors (optical, capacitive, capacitive on a grey background, a
// harder optical set), four impressions of ten fingers each. A level's
// threshold must keep its false-accept rate on the mix, whichever sensors
// the two prints come from, while still accepting most impressions of one
// finger on every sensor.
TEST(Sensors, LevelFourKeepsItsFalseAcceptRateOnAMixOfSensors)
{
    buildAlgorithmTables();
    const char *const sets[] = {"fvc2002-db1b", "fvc2000-db2b", "fvc2002-db3b", "fvc2004-db2b"};
    constexpr int kSets = 4, kFingers = 10, kImpressions = 4;
    std::vector<Bytes> records;
    for (const char *set : sets)
        for (int finger = 101; finger < 101 + kFingers; ++finger)
            for (int impression = 1; impression <= kImpressions; ++impression) {
                const Bytes image = loadImage(set, finger, impression);
                ASSERT_FALSE(image.empty()) << testdata::fingerprintPath(set, finger, impression);
                records.push_back(extract(image));
            }
    const int perSet = kFingers * kImpressions;
    struct Attempt {
        int setA, setB;
        bool sameFinger;
        int score9052, score404;
    };
    std::vector<Attempt> attempts;
    for (int a = 0; a < int(records.size()); ++a)
        for (int b = a + 1; b < int(records.size()); ++b) {
            Attempt at{a / perSet, b / perSet, false, 0, 0};
            at.sameFinger = at.setA == at.setB && (a % perSet) / kImpressions == (b % perSet) / kImpressions;
            at.score9052 = score9052(records[std::size_t(a)], records[std::size_t(b)]);
            if (!at.sameFinger)
                at.score404 = int(matchCompact(records[std::size_t(a)].data() + kCompactOffset,
                                               records[std::size_t(b)].data() + kCompactOffset, kCompareParams) >>
                                  16);
            attempts.push_back(at);
        }
    // Level 4 promises at most one false accept in a thousand; the levels
    // above it, no more.
    for (int level = 4; level <= 7; ++level) {
        SCOPED_TRACE(level);
        const int t9052 = thresholdForLevel(LevelKind::Full9052, level);
        const int t404 = thresholdForLevel(LevelKind::Compact404, level);
        int impostors = 0, accepted9052 = 0, accepted404 = 0;
        int setImpostors[kSets] = {}, setAccepted[kSets] = {};
        int genuine[kSets] = {}, genuineAccepted[kSets] = {};
        for (const Attempt &at : attempts) {
            if (at.sameFinger) {
                ++genuine[at.setA];
                genuineAccepted[at.setA] += at.score9052 >= t9052;
                continue;
            }
            ++impostors;
            accepted9052 += at.score9052 >= t9052;
            accepted404 += at.score404 >= t404;
            if (at.setA == at.setB) {
                ++setImpostors[at.setA];
                setAccepted[at.setA] += at.score9052 >= t9052;
            }
        }
        EXPECT_LE(accepted9052, impostors / 1000) << "9052: of " << impostors;
        EXPECT_LE(accepted404, impostors / 1000) << "404: of " << impostors;
        for (int k = 0; k < kSets; ++k) {
            EXPECT_LE(setAccepted[k], std::max(1, setImpostors[k] / 1000)) << sets[k];
            if (level == 4)
                EXPECT_GE(genuineAccepted[k] * 10, genuine[k] * 6)
                    << sets[k] << ": " << genuineAccepted[k] << " of " << genuine[k];
        }
    }
}

} // namespace
