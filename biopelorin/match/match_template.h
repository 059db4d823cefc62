// The matcher's working form of a template: the minutia records of a
// 9052-byte template unpacked into plain fields, with every index checked so
// that the matcher can trust them whatever bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "extract/template.h"

namespace pelorin {

inline constexpr int kMaxTemplateMinutiae = kMaxRecords;
inline constexpr int kSamples = kSamplesPerSet;
inline constexpr int kMatchImageRows = 288;
inline constexpr int kMatchImageCols = 352;
inline constexpr int kMatchImagePixels = kMatchImageRows * kMatchImageCols;

struct MatchNeighbour {
    std::int16_t distance;   // pixels
    std::int16_t bearing;    // degrees, relative to the owner's key, 0..359
    std::int16_t relKey;     // neighbour key minus owner key, 0..359
    std::uint8_t index;      // record index of the neighbour
};

// Eight 16-bit lanes: the neighbour fields side by side for the matcher's
// inner test.
typedef std::int16_t NeighbourLanes __attribute__((vector_size(16)));

struct MatchMinutia {
    NeighbourLanes laneDistance;   // unused lanes hold a distance no test accepts
    NeighbourLanes laneBearing;
    NeighbourLanes laneRelKey;
    std::int16_t row;
    std::int16_t col;
    std::int16_t key;        // 0..359 (360 folded to 0)
    std::uint8_t neighbourCount;
    bool hasSamples;
    MatchNeighbour nb[kNeighbours];   // nearest first
    // Orientation samples relative to the key, 0..179, 255 where there is none.
    std::uint8_t inner[kSamples];     // radius 30
    std::uint8_t outer[kSamples];     // radius 50
    bool neighboursSorted;            // nearest first, as the builder writes them
};

struct MatchTemplate {
    int count = 0;
    bool hasSamples = false;          // some record carries orientation samples
    int rowMin = 0, rowMax = 0, colMin = 0, colMax = 0;   // bounds of the records
    MatchMinutia m[kMaxTemplateMinutiae];
    // Record indices in ascending key (0..359), and those keys.
    std::uint8_t byKey[kMaxTemplateMinutiae];
    std::int16_t sortedKeys[kMaxTemplateMinutiae];
};

// Minutia count of a 9052-byte template (header bits 16-31).
int templateCount9052(const std::uint8_t *t9052);
// Minutia count of a 404-byte template (first word).
std::uint32_t templateCount404(const std::uint8_t *t404);
// A template may be compared when its count is at most 99.
bool valid9052(const std::uint8_t *t9052);
bool valid404(const std::uint8_t *t404);

// Unpacks a valid 9052-byte template (count at most 99). Neighbour entries
// that point outside the template or at the record itself are dropped.
void loadTemplate9052(const std::uint8_t *t9052, MatchTemplate &out);
// The same without the orientation samples (every one none, as a compact
// template's): for a comparison that takes none, whose result they cannot
// change, so that they are not read.
void loadTemplate9052WithoutSamples(const std::uint8_t *t9052, MatchTemplate &out);
// The working form of a valid 404-byte template: the same as unpacking its
// 9052-byte conversion (no orientation samples), built directly.
void loadTemplate404(const std::uint8_t *t404, MatchTemplate &out);

} // namespace pelorin
