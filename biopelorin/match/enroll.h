// Enrolment: one fused record from three captures, or the best two of six
// records. The pieces are separate so that each rule can be checked alone.
#pragma once

#include <array>
#include <cstdint>

#include "match/matcher.h"

namespace pelorin {

// ---- Enrolment from three captures --------------------------------------

// Quality adjustments: a quality below 25 is raised by 25; when no capture
// has more than 20 minutiae, qualities above 75 lose 50 and those from 51
// to 75 lose 25.
void adjustQualities(std::array<int, 3> &quality, const std::array<int, 3> &minutiae);

// Class of the mean quality (integer mean of the three): 0 above 75, 1 above
// 50, else 2; and the score every pair of captures must reach in that class.
int qualityClass(const std::array<int, 3> &quality);
int classThreshold(int qualityClass);

// Weights of the three captures for the choice of the fusion base.
// pairs[0] = pairs of captures 1-2, [1] = 1-3, [2] = 2-3; areaPercent is the
// extent box of each capture as a percentage of the image.
std::array<long long, 3> fusionWeights(const std::array<int, 3> &quality,
                                       const std::array<int, 3> &areaPercent,
                                       const std::array<int, 3> &pairs,
                                       const std::array<int, 3> &minutiae);
// Zero-based index of the largest weight; the lower capture wins a tie.
int fusionBase(const std::array<long long, 3> &weights);

// True when the bearings (whole degrees, any value; taken modulo 360) leave
// an empty sector of at least 180 degrees; true when there are none.
bool hasEmptyHalfPlane(const int *bearings, int count);

// Extent box of a 9052-byte template as a percentage of the image area.
int extentAreaPercent(const std::uint8_t *t9052);

struct SingleEnrolTrace {
    std::array<int, 3> quality{};      // after adjustment
    std::array<int, 3> minutiae{};
    std::array<int, 3> scores{};       // 1-2, 1-3, 2-3
    std::array<int, 3> pairs{};
    int qualityClass = 0;
    int base = 0;                      // 1..3 when fused
    int fusedCount = 0;
};

// The enrolment after extraction: records are 9456-byte feature records of
// the three captures with their extraction qualities. The three records are
// always copied to out; fused is written on success and cleared otherwise.
// Returns the base capture (1..3), 0 when the captures do not match each
// other, -1 when their quality is too low.
int enrollFromRecords(const std::array<const std::uint8_t *, 3> &records,
                      const std::array<int, 3> &quality, const std::array<std::uint8_t *, 3> &out,
                      std::uint8_t *fused, SingleEnrolTrace *trace = nullptr);

// Whole enrolment from three 352 x 288 images.
int enrollSingle(const std::uint8_t *image1, const std::uint8_t *image2, const std::uint8_t *image3,
                 std::uint8_t *out1, std::uint8_t *out2, std::uint8_t *out3, std::uint8_t *fused);

// ---- Best two of six records ----------------------------------------------

// Score matrix of six records (symmetric, zero diagonal); returns 10 a + b
// (records numbered 1 to 6) or 0 when no pair covers the others.
int chooseTwoOfSix(const std::array<std::array<int, 6>, 6> &scores);

// Whole choice: three stored records and three images. Writes the chosen
// records on success and clears both outputs otherwise.
int enrollMulti(const std::array<const std::uint8_t *, 3> &stored,
                const std::array<const std::uint8_t *, 3> &images, std::uint8_t *chosen1,
                std::uint8_t *chosen2);

} // namespace pelorin
