// Template layouts: the minutia word, the 404-byte compact template, the
// 9052-byte template with neighbour and orientation data, and the 9456-byte
// feature record that carries both. Writing and reading live here so that
// extraction and matching share one definition.
//
// All integers are 32-bit little-endian in the byte buffers.
#pragma once

#include "geometry.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace pelorin {


inline constexpr int kTemplateSize = 9052;                    // full template
inline constexpr int kCompactSize = 404;                      // compact template
inline constexpr int kRecordSize = kTemplateSize + kCompactSize; // 9456
inline constexpr int kCompactOffset = kTemplateSize;          // compact part in a record

inline constexpr int kMaxExtracted = 99;   // extraction never lists more
inline constexpr int kMaxRecords = 100;    // a full template holds at most this many
inline constexpr int kMinRecords = 9;      // ... and at least this many
inline constexpr int kNeighbours = 8;
inline constexpr int kSamplesPerSet = 16;
inline constexpr int kRecordBytes = 76;
inline constexpr int kIndexEntries = 360;

// Degree map sampled by the template builder: one value per 8 x 8 block of
// the image with a 16-pixel margin on every side (48 blocks per row, 40 rows).
// Foreground blocks hold the ridge orientation in whole degrees 1 to 180
// (angle from the column axis towards increasing rows, i.e. clockwise on
// screen); 0 marks a block without orientation.
inline constexpr int kDegreeMapColumns = 48;
inline constexpr int kDegreeMapRows = 40;
struct DegreeMap {
    std::uint16_t value[kDegreeMapRows * kDegreeMapColumns] = {};
};

// A minutia as extraction reports it. direction is in degrees 0 to 359,
// counter-clockwise on screen from the column axis, pointing along the ridge
// (or valley) away from its end.
struct Minutia {
    int row = 0;       // 0 = top
    int column = 0;
    int direction = 0;
};

// Minutia word: bits 0-8 row, 9-17 column, 18-26 direction, 27-31 zero.
std::uint32_t packMinutia(const Minutia &m);
Minutia unpackMinutia(std::uint32_t word);

std::uint32_t loadWord(const std::uint8_t *p);
void storeWord(std::uint8_t *p, std::uint32_t v);

// ---- 404-byte compact template: count, then 100 minutia words ----------

struct CompactTemplate {
    std::uint32_t count = 0;            // as stored; 100 or more is invalid
    std::uint32_t words[kMaxRecords] = {};
    bool valid() const { return count < 100; }
    int used() const { return count < 100 ? int(count) : 0; }
};

CompactTemplate readCompact(const std::uint8_t *t404);
// Writes count (clamped to 0..100) and the words; unused words are zero.
void writeCompact(const std::uint32_t *words, int count, std::uint8_t *t404);

// ---- 9052-byte template ---------------------------------------------------

// One neighbour entry of a record. distance 0 marks an unused slot (only
// possible when several minutiae share one position); its index is then 0xFF.
struct Neighbour {
    int distance = 0;     // integer part of the Euclidean distance, pixels
    int bearing = 0;      // degrees 0..359, relative to the record's key
    int relativeKey = 0;  // neighbour key - own key, 0..359
    int index = 0xFF;     // record number (zero-based) of the neighbour
};

struct MinutiaRecord {
    int key = 0;          // 360 - direction, 1..360
    int row = 0;
    int column = 0;
    Neighbour neighbours[kNeighbours];
    // Orientation samples relative to the key: 1..180, 0 = no sample.
    std::uint8_t inner[kSamplesPerSet] = {}; // radius 30 pixels
    std::uint8_t outer[kSamplesPerSet] = {}; // radius 50 pixels
};

struct Template {
    int count = 0;        // records; 0 for an empty template
    MinutiaRecord records[kMaxRecords];
    std::uint32_t directionIndex[kIndexEntries] = {};
    int minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0;

    // Records whose key is congruent to key modulo 360, as the zero-based
    // range [first, end) (empty when first == end). Keys are 1..360, so slot 0
    // lists the records of key 360, which sit at the end of the table.
    std::pair<int, int> keyRange(int key) const;
};

enum class TemplateStatus {
    Empty,     // header 0
    Valid,     // 1..100 records, header length consistent
    Malformed, // anything else (count over 100, wrong length)
};

// Header word of a template with n records: (n << 16) | (76 n + 1452).
std::uint32_t templateHeader(int n);

// Parses a 9052-byte template. Neighbour entries naming a record outside the
// template are read as unused slots; the direction index is copied as it is.
TemplateStatus parseTemplate(const std::uint8_t *t9052, Template &out);

// Builds a 9052-byte template from minutia words. Fewer than 9 or more than
// 100 words give a zero header and nothing else (the buffer is cleared).
// degrees may be null: the orientation samples then stay 0, as for a
// template converted from a compact one.
void buildTemplate(const std::uint32_t *words, int count, const DegreeMap *degrees,
                   std::uint8_t *t9052);

// The records of a template as the builder lays them out from minutia
// words: in ascending key (equal keys in input order), each with its
// nearest other minutiae (at most eight, nearest first, ties to the lower
// record; same position is not a neighbour), their distance (whole pixels),
// bearing and key relative to the record's key. Fields are kept side by
// side per record so that a reader can take the eight slots of a record in
// one piece.
struct LayoutRecord {
    std::int16_t row;
    std::int16_t column;
    std::int16_t key;              // 1..360
    std::uint8_t neighbourCount;   // 0..8
    std::uint8_t spare;            // 0
};

struct TemplateLayout {
    int count = 0;
    int minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0;
    // Place, key and neighbour count of a record in one 8-byte piece.
    alignas(8) LayoutRecord record[kMaxRecords];
    // Slots from neighbourCount on hold 0 and index 0xFF.
    alignas(16) std::int16_t distance[kMaxRecords][kNeighbours];   // 1..722
    alignas(16) std::int16_t bearing[kMaxRecords][kNeighbours];    // 0..359
    alignas(16) std::int16_t relativeKey[kMaxRecords][kNeighbours]; // 0..359
    alignas(8) std::uint8_t index[kMaxRecords][kNeighbours];
};

// Lays out 9..100 words; other counts give false and a count of 0. Needs
// no allocation.
bool layOutTemplate(const std::uint32_t *words, int count, TemplateLayout &out);

// Whether the layout may run on the 256-bit lanes of processors that have
// them (the same layout, sooner; on by default). Off for checking exactly
// that.
bool &layoutWideLanes();

// Writes a whole 9456-byte feature record: the 9052-byte template built from
// words, then the compact template of the same words.
void writeFeatureRecord(const std::uint32_t *words, int count, const DegreeMap *degrees,
                        std::uint8_t *record);

// Bearing in degrees (0..360) of the vector from (row1, col1) to (row0, col0)
// on a 512-step circle, 0 along increasing columns, 128 steps along
// increasing rows, converted by x 180 / 255.
int bearingDegrees(int row0, int col0, int row1, int col1);

// Offsets of the orientation sampling points for key k (0..359): circle of
// radius 30 at k + 11.25 + 22.5 m and radius 50 at k + 22.5 m, m = 0..15.
struct SampleOffset {
    std::int8_t row, column;
};
const SampleOffset *innerSampleOffsets(int key); // 16 entries
const SampleOffset *outerSampleOffsets(int key); // 16 entries

} // namespace pelorin
