// Matcher parameter blocks and the security-level tables.
#pragma once

#include <array>
#include <cstdint>

namespace pelorin {

// Thirty-two signed parameters handed to the matcher with every comparison.
// Index meanings used by the matcher (see matcher.cpp):
//  1 key window (degrees) for candidate pairs     2 base distance tolerance
//  3 bearing tolerance cap                         4 relative-direction tolerance
//  5 distance tolerance growth (per 128 px)        6 base bearing tolerance
//  7 score from which refinement runs              8 distance/bearing weight (%)
//  9 distance bonus divisor                       10 direction weight (%)
// 11 unit similarity of one neighbour (x128)      13 seed threshold (x128)
// 14 early-accept score                          15 descriptor limit, inner ring
// 16 descriptor limit, outer ring                25/26 refinement for small scores
// 27 neighbour tolerance of the unpaired penalty 28 that penalty
// 29 neighbourhood-agreement weight (/128)       30/31 overlap-area correction
using MatchParams = std::array<std::int32_t, 32>;

inline constexpr MatchParams kCompareParams = {
    0, 30, 6, 21, 14, 9, 5, 1900, 36, 186, 54, 100, 0, 155, 6000, 19,
    15, 6, 27, 35, 0, 9, 10, 19, 0, 500, 8, 2, 13, 63, 65, 18};

// Without orientation samples on both sides (a compact template) nothing
// screens out the pairs whose neighbours agree by chance, so a seed must
// reach this much more (x128) than P13.
inline constexpr int kSeedRaiseWithoutSamples = 75;

// Enrolment compares with the same block but never stops early.
inline constexpr MatchParams kEnrolParams = [] {
    MatchParams p = kCompareParams;
    p[14] = 99999;
    return p;
}();

inline constexpr int kMinLevel = 1;
inline constexpr int kMaxLevel = 7;
inline constexpr int kThresholdCap = 6000;
inline constexpr std::array<int, 7> kThresholds9052 = {1668, 2000, 2320, 2805, 3008, 3525, 4150};
inline constexpr std::array<int, 7> kThresholds404 = {1774, 2146, 2494, 2989, 3199, 3710, 4258};

} // namespace pelorin
