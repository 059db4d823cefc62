// Helpers for the matcher tests: synthetic fingers (a minutia set, and the
// same set seen again rotated, shifted, with minutiae lost and added), the
// templates built from them, and the shared fingerprint images.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "match/match_template.h"
#include "match/security.h"
#include "match/tuning.h"

namespace pelorin::test {

using Bytes = std::vector<std::uint8_t>;

// A random minutia set inside the image with a minimum spacing.
std::vector<Minutia> randomFinger(std::mt19937 &rng, int count);

// The same finger seen again: rotated by angle degrees about the image
// centre, shifted, each position jittered by up to jitter pixels, `drop`
// minutiae lost and `add` spurious ones added; minutiae leaving the image
// are lost too.
std::vector<Minutia> reimpress(const std::vector<Minutia> &f, std::mt19937 &rng, double angle,
                               int dx, int dy, int jitter, int drop, int add);

Bytes template9052(const std::vector<Minutia> &m, const DegreeMap *degrees = nullptr);
Bytes template404(const std::vector<Minutia> &m);
Bytes record(const std::vector<Minutia> &m, const DegreeMap *degrees = nullptr);

// A smooth synthetic orientation field (a loop pattern) rotated by angle
// degrees, as the template builder samples it.
DegreeMap syntheticDegrees(double angle);

// A test that changes the matcher's tuning or the security levels: both
// are put back as they were after it.
class TuningRestored : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = tuning();
        resetSecurityLevels();
    }
    void TearDown() override
    {
        tuning() = saved;
        resetSecurityLevels();
    }
    MatcherTuning saved;
};

std::string fingerprintPath(int finger, int impression);
bool loadFingerprint(int finger, int impression, Bytes &image);

} // namespace pelorin::test
