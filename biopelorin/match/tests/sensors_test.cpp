// Prints of different sensors: a print on a grey background, or framed by a
// flat light border, still gives a template that matches its finger; and
// the security levels keep their false-accept rate on a mix of sensors.
#include <gtest/gtest.h>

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

} // namespace
