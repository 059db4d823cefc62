// The shared fingerprint images: impressions of one finger must score above
// the level-4 threshold far more often than impressions of different
// fingers, scores must not depend much on the order of the two templates,
// and both enrolment entries must work on real captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "biopelorin.h"
#include "extract/extract.h"
#include "match/compare.h"
#include "match/security.h"
#include "match/tuning.h"
#include "test_support.h"

using namespace pelorin;
using test::Bytes;

namespace {

constexpr int kFingers = 5;       // 101..105
constexpr int kImpressions = 4;   // 1..4

class SharedFingerprints : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AlgoInit();
        images = new std::vector<Bytes>();
        records = new std::vector<Bytes>();
        for (int f = 0; f < kFingers; ++f)
            for (int i = 0; i < kImpressions; ++i) {
                Bytes image;
                ASSERT_TRUE(test::loadFingerprint(101 + f, 1 + i, image))
                    << test::fingerprintPath(101 + f, 1 + i);
                Bytes rec(kRecordSize);
                ExtractFt(image.data(), rec.data());
                images->push_back(std::move(image));
                records->push_back(std::move(rec));
            }
    }
    static void TearDownTestSuite()
    {
        delete images;
        delete records;
    }
    void SetUp() override { resetSecurityLevels(); }

    static const std::uint8_t *full(int idx) { return (*records)[std::size_t(idx)].data(); }
    static const std::uint8_t *compact(int idx) { return full(idx) + kCompactOffset; }

    static std::vector<Bytes> *images;
    static std::vector<Bytes> *records;
};
std::vector<Bytes> *SharedFingerprints::images = nullptr;
std::vector<Bytes> *SharedFingerprints::records = nullptr;

TEST_F(SharedFingerprints, GenuinePairsAcceptedFarMoreOftenThanImpostors)
{
    const int n = kFingers * kImpressions;
    int genuine = 0, genuineAccepted = 0, impostor = 0, impostorAccepted = 0;
    int genuine404 = 0, impostor404 = 0;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            const bool same = a / kImpressions == b / kImpressions;
            const int r = CompareFt9052vs9052(full(a), full(b));
            const int r404 = CompareFt404vs9052(compact(a), full(b));
            ASSERT_GE(r, 0);
            ASSERT_GE(r404, 0);
            (same ? genuine : impostor) += 1;
            (same ? genuineAccepted : impostorAccepted) += r > 0;
            (same ? genuine404 : impostor404) += r404 > 0;
        }
    EXPECT_GE(genuineAccepted * 10, genuine * 7) << genuineAccepted << " of " << genuine;
    EXPECT_GE(genuine404 * 10, genuine * 7) << genuine404 << " of " << genuine;
    EXPECT_LE(impostorAccepted, 1) << "of " << impostor;
    EXPECT_LE(impostor404, 1) << "of " << impostor;
}

TEST_F(SharedFingerprints, ScoresAreSymmetricEnough)
{
    const int n = kFingers * kImpressions;
    int pairs = 0, far = 0;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            const int ab = int(matchFull(full(a), full(b), kCompareParams) >> 16);
            const int ba = int(matchFull(full(b), full(a), kCompareParams) >> 16);
            ++pairs;
            far += std::abs(ab - ba) > std::max(500, std::max(ab, ba) / 4);
        }
    EXPECT_LE(far * 20, pairs) << far << " of " << pairs << " pairs differ by more than a quarter";
}

// Candidate pairs that cannot become seeds are weighed only when a growing
// correspondence reaches them: every result word, with and without
// orientation samples and with enrolment's parameters, must be the same as
// when every candidate is weighed at once, whether the screening runs on
// the processor's wide lanes (where it has them: 512-bit, or 256-bit only)
// or not.
TEST_F(SharedFingerprints, ScreeningCandidatePairsChangesNoResult)
{
    const int n = kFingers * kImpressions;
    int differing = 0, compared = 0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            if (a == b)
                continue;
            // Unscreened, screened, screened without the wide lanes, screened
            // on 256-bit lanes at most.
            std::uint32_t words[4][4];
            for (int setting = 0; setting < 4; ++setting) {
                tuning().screenSeeds = setting > 0;
                tuning().wideLanes = setting != 2;
                tuning().widestLanes = setting != 3;
                words[setting][0] = matchFull(full(a), full(b), kCompareParams);
                words[setting][1] = matchFull(full(a), full(b), kEnrolParams);
                words[setting][2] = matchCompactFull(compact(a), full(b), kCompareParams);
                words[setting][3] = matchCompact(compact(a), compact(b), kCompareParams);
            }
            tuning().screenSeeds = true;
            tuning().wideLanes = true;
            tuning().widestLanes = true;
            for (int setting = 1; setting < 4; ++setting)
                for (int kind = 0; kind < 4; ++kind) {
                    ++compared;
                    differing += words[0][kind] != words[setting][kind];
                    EXPECT_EQ(words[0][kind], words[setting][kind])
                        << a << " vs " << b << ", kind " << kind << ", setting " << setting;
                }
        }
    EXPECT_EQ(differing, 0) << "of " << compared;
}

TEST_F(SharedFingerprints, EnrolmentFromThreeCaptures)
{
    int enrolled = 0;
    for (int f = 0; f < kFingers; ++f) {
        const int base = f * kImpressions;
        std::vector<Bytes> out(3, Bytes(kRecordSize, 0x55));
        Bytes fused(kRecordSize, 0x55);
        const int r = Enroll_SingleTemplate((*images)[std::size_t(base)].data(),
                                            (*images)[std::size_t(base + 1)].data(),
                                            (*images)[std::size_t(base + 2)].data(), out[0].data(),
                                            out[1].data(), out[2].data(), fused.data());
        ASSERT_GE(r, -1);
        ASSERT_LE(r, 3);
        // The per-capture records are those of extraction, whatever the result.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[std::size_t(i)], (*records)[std::size_t(base + i)]) << "finger " << f << " capture " << i;
        if (r <= 0)
            continue;
        ++enrolled;
        const int n = templateCount9052(fused.data());
        EXPECT_GE(n, templateCount9052(out[std::size_t(r - 1)].data()));
        EXPECT_LE(n, 99);
        // The fused record recognises the fourth impression.
        EXPECT_GT(CompareFt9052vs9052(fused.data(), full(base + 3)), 0) << "finger " << f;
    }
    EXPECT_GE(enrolled, kFingers - 2);
}

TEST_F(SharedFingerprints, ChoiceOfTwoOfSixRecords)
{
    // Three stored records of finger 101 and three images of the same finger:
    // every record matches the others, so a choice is always made.
    Bytes c1(kRecordSize), c2(kRecordSize);
    Bytes img2 = (*images)[1], img3 = (*images)[2], img4 = (*images)[3];
    const int r = Enroll_MultiTemplate(full(0), full(1), full(2), img2.data(), img3.data(), img4.data(),
                                       c1.data(), c2.data());
    ASSERT_GT(r, 0);
    const int a = r / 10, b = r % 10;
    ASSERT_GE(a, 1);
    ASSERT_LE(a, 6);
    ASSERT_GE(b, 1);
    ASSERT_LE(b, 6);
    EXPECT_NE(a, b);
    auto recordOf = [&](int k) { return k <= 3 ? (*records)[std::size_t(k - 1)] : (*records)[std::size_t(k - 3)]; };
    EXPECT_EQ(c1, recordOf(a));
    EXPECT_EQ(c2, recordOf(b));

    // Records of another finger among the stored ones: the three images
    // alone cannot cover the five others.
    const int none = Enroll_MultiTemplate(full(4), full(8), full(12), img2.data(), img3.data(),
                                          img4.data(), c1.data(), c2.data());
    EXPECT_EQ(none, 0);
    EXPECT_EQ(c1, Bytes(kRecordSize, 0));
}

} // namespace
