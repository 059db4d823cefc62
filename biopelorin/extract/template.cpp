#include "extract/template.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace pelorin {

std::uint32_t packMinutia(const Minutia &m)
{
    return (std::uint32_t(m.row) & 0x1FF) | ((std::uint32_t(m.column) & 0x1FF) << 9) |
           ((std::uint32_t(m.direction) & 0x1FF) << 18);
}

Minutia unpackMinutia(std::uint32_t word)
{
    return Minutia{int(word & 0x1FF), int((word >> 9) & 0x1FF), int((word >> 18) & 0x1FF)};
}

std::uint32_t loadWord(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void storeWord(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

CompactTemplate readCompact(const std::uint8_t *t404)
{
    CompactTemplate t;
    t.count = loadWord(t404);
    for (int i = 0; i < kMaxRecords; ++i)
        t.words[i] = loadWord(t404 + 4 + 4 * i);
    return t;
}

void writeCompact(const std::uint32_t *words, int count, std::uint8_t *t404)
{
    count = std::clamp(count, 0, kMaxRecords);
    std::memset(t404, 0, kCompactSize);
    storeWord(t404, std::uint32_t(count));
    for (int i = 0; i < count; ++i)
        storeWord(t404 + 4 + 4 * i, words[i]);
}

std::uint32_t templateHeader(int n)
{
    return (std::uint32_t(n) << 16) | std::uint32_t(kRecordBytes * n + 1452);
}

namespace {

struct OffsetTables {
    std::array<std::array<SampleOffset, kSamplesPerSet>, 360> inner;
    std::array<std::array<SampleOffset, kSamplesPerSet>, 360> outer;
    OffsetTables()
    {
        const double rad = std::numbers::pi / 180.0;
        for (int k = 0; k < 360; ++k) {
            for (int m = 0; m < kSamplesPerSet; ++m) {
                const double a = (k + 11.25 + 22.5 * m) * rad;
                inner[k][m] = {std::int8_t(std::trunc(30.0 * std::sin(a))),
                               std::int8_t(std::trunc(30.0 * std::cos(a)))};
                const double b = (k + 22.5 * m) * rad;
                outer[k][m] = {std::int8_t(std::trunc(50.0 * std::sin(b))),
                               std::int8_t(std::trunc(50.0 * std::cos(b)))};
            }
        }
    }
};

const OffsetTables &offsetTables()
{
    static const OffsetTables tables;
    return tables;
}

int keyOf(std::uint32_t word)
{
    // Directions are 0..359; a foreign word may carry more, read modulo 360.
    const int field = int((word >> 18) & 0x1FF);
    const int direction = field >= 360 ? field - 360 : field; // 9 bits: below 720
    return 360 - direction; // 1..360
}

// Whole part of the square root of a squared distance between two points
// of the 9-bit grid (below 2^19). The square root of a double is correctly
// rounded, so for integers this small it never reaches the next whole
// number: truncating it is exact.
int isqrtFloor(int v)
{
    return int(std::sqrt(double(v)));
}

std::uint8_t sampleAt(const DegreeMap &map, int row, int column, int key)
{
    if (row < 1 || row > kImageHeight - 1 || column < 1 || column > kImageWidth - 1)
        return 0;
    const int v = map.value[((row + 16) / 8) * kDegreeMapColumns + (column + 16) / 8];
    if (v == 0)
        return 0;
    // Orientation relative to the minutia, folded onto 0..179, then + 1 so
    // that 0 keeps meaning "no sample".
    const int d = ((v - key) % 180 + 180) % 180;
    return std::uint8_t(d + 1);
}

} // namespace

const SampleOffset *innerSampleOffsets(int key)
{
    return offsetTables().inner[std::size_t(((key % 360) + 360) % 360)].data();
}

const SampleOffset *outerSampleOffsets(int key)
{
    return offsetTables().outer[std::size_t(((key % 360) + 360) % 360)].data();
}

namespace {

// Bearing of an offset on the 512-step circle, before folding onto 0..511:
// -256..256.
int bearingSteps(int dy, int dx)
{
    if (dy == 0 && dx == 0)
        return 0;
    const double a = std::atan2(double(dy), double(dx)) * (256.0 / std::numbers::pi);
    return int(std::lround(a));
}

int bearingOf(int dy, int dx)
{
    return (bearingSteps(dy, dx) & 511) * 180 / 255;
}

// Degrees of the offsets within kNearBearing pixels on either axis, where
// nearly every neighbour lies, computed once by the same arithmetic. The
// step count is odd in dy (atan2 and rounding half away from zero are), so
// only the lower half plane takes an arctangent.
constexpr int kNearBearing = 127;
constexpr int kNearWidth = 2 * kNearBearing + 1; // 255: an offset's entry fits 16 bits
struct BearingTable {
    // One entry more than the offsets: the 256-bit reading takes 32 bits
    // from an entry on.
    std::array<std::int16_t, kNearWidth * kNearWidth + 1> degrees{};
    BearingTable()
    {
        for (int dy = 0; dy <= kNearBearing; ++dy)
            for (int dx = -kNearBearing; dx <= kNearBearing; ++dx) {
                const int steps = bearingSteps(dy, dx);
                degrees[std::size_t(entry(dy, dx))] = std::int16_t((steps & 511) * 180 / 255);
                degrees[std::size_t(entry(-dy, dx))] = std::int16_t((-steps & 511) * 180 / 255);
            }
    }
    static int entry(int dy, int dx) { return (dy + kNearBearing) * kNearWidth + dx + kNearBearing; }
    // Bearing in degrees of the offset (dy, dx).
    int at(int dy, int dx) const
    {
        if (dy < -kNearBearing || dy > kNearBearing || dx < -kNearBearing || dx > kNearBearing)
            return bearingOf(dy, dx);
        return degrees[std::size_t(entry(dy, dx))];
    }
};

const BearingTable &bearingTable()
{
    static const BearingTable table;
    return table;
}

// ---- the eight nearest neighbours of every record ----------------------
//
// Every other record is given a neighbour key: its whole distance above
// the record number (7 bits), so that the smallest keys are the nearest
// records, ties to the lower record. Records at the same position (the
// record itself included) get no key. The eight smallest keys of a record
// are its neighbours, nearest first.

constexpr int kRecordBits = 7;
constexpr int kRecordMask = (1 << kRecordBits) - 1;
static_assert(kMaxRecords <= (1 << kRecordBits));

// Fills the neighbour slots of record r by a plain scan: any distance.
void nearestPlain(TemplateLayout &out, int r)
{
    const int n = out.count;
    std::uint32_t best[kNeighbours];
    int kept = 0;
    for (int j = 0; j < n; ++j) {
        const int dy = out.record[r].row - out.record[j].row;
        const int dx = out.record[r].column - out.record[j].column;
        const int d2 = dy * dy + dx * dx;
        if (d2 == 0)
            continue;
        const std::uint32_t key = (std::uint32_t(isqrtFloor(d2)) << kRecordBits) | std::uint32_t(j);
        if (kept == kNeighbours && key >= best[kNeighbours - 1])
            continue;
        int at = std::min(kept, kNeighbours - 1);
        while (at > 0 && best[at - 1] > key) {
            best[at] = best[at - 1];
            --at;
        }
        best[at] = key;
        kept = std::min(kept + 1, kNeighbours);
    }
    out.record[r].neighbourCount = std::uint8_t(kept);
    for (int s = 0; s < kNeighbours; ++s) {
        out.distance[r][s] = s < kept ? std::int16_t(best[s] >> kRecordBits) : std::int16_t(0);
        out.index[r][s] = s < kept ? std::uint8_t(best[s] & kRecordMask) : std::uint8_t(0xFF);
    }
}

// Bearings and relative keys of the neighbours of record r, slot by slot.
void bearingsPlain(TemplateLayout &out, const BearingTable &table, int r)
{
    const int key = out.record[r].key;
    for (int s = 0; s < kNeighbours; ++s) {
        if (s >= out.record[r].neighbourCount) {
            out.bearing[r][s] = out.relativeKey[r][s] = 0;
            continue;
        }
        const int j = out.index[r][s];
        int bearing = table.at(out.record[r].row - out.record[j].row, out.record[r].column - out.record[j].column) - key;
        if (bearing < 0)
            bearing += 360; // 0..360 minus 1..360: -360..359
        int relative = out.record[j].key - key;
        if (relative < 0)
            relative += 360;
        out.bearing[r][s] = std::int16_t(bearing);
        out.relativeKey[r][s] = std::int16_t(relative);
    }
}

// Record order: ascending key, equal keys in input order, each entry the
// key above the input position. Two stable counting passes, by the low 5
// bits of the key and then by the 4 above them (keys 1..360 are below 2^9).
void sortByKey(const std::uint32_t *words, int n, std::uint16_t *order)
{
    constexpr int kLowBits = 5, kLow = 1 << kLowBits, kHigh = (360 >> kLowBits) + 1;
    std::uint16_t first[kMaxRecords];
    int low[kLow + 1] = {}, high[kHigh + 1] = {};
    for (int i = 0; i < n; ++i) {
        const int key = keyOf(words[i]);
        first[i] = std::uint16_t((key << kRecordBits) | i);
        ++low[(key & (kLow - 1)) + 1];
        ++high[(key >> kLowBits) + 1];
    }
    for (int b = 1; b <= kLow; ++b)
        low[b] += low[b - 1];
    for (int b = 1; b <= kHigh; ++b)
        high[b] += high[b - 1];
    std::uint16_t byLow[kMaxRecords];
    for (int i = 0; i < n; ++i)
        byLow[low[(first[i] >> kRecordBits) & (kLow - 1)]++] = first[i];
    for (int i = 0; i < n; ++i)
        order[high[byLow[i] >> (kRecordBits + kLowBits)]++] = byLow[i];
}

constexpr int kGroups = (kMaxRecords + 7) / 8;
constexpr int kWideGroups = (kMaxRecords + 15) / 16;

// Each record's row and column as the low and high 16-bit halves of one
// word, in groups of eight (or sixteen); lanes beyond the last record hold
// 0. key holds the records' keys on 32-bit lanes.
struct Positions {
    alignas(32) std::int32_t word[kWideGroups * 16];
    std::int32_t key[kMaxRecords];
    std::int32_t operator[](int j) const { return word[j]; }
    const std::int32_t *data() const { return word; }
    // Only the lanes after n of its last group of sixteen are read beyond
    // the records: those are cleared, not the whole array.
    void clearTail(int n)
    {
        static_assert((kMaxRecords - 1) / 16 * 16 + 16 <= kWideGroups * 16);
        std::memset(word + (n - 1) / 16 * 16, 0, 16 * sizeof(std::int32_t));
    }
};

// The bounds of the records' rows and columns.
struct Extents {
    int minRow = 0x7FFF, maxRow = 0, minColumn = 0x7FFF, maxColumn = 0;
};

#if defined(__SSE2__)

// The eight smallest keys of record r, in order, written out: whole
// distances, record numbers and their count. Missing keys are the last
// lanes, above every neighbour's key: distance 0, index 0xFF.
__attribute__((always_inline)) inline void storeNearest(TemplateLayout &out, int r, __m128i best)
{
    const __m128i lastKey = _mm_set1_epi16((510 << kRecordBits) + kRecordMask - 32768); // of a neighbour
    const __m128i missing = _mm_cmpgt_epi16(best, lastKey);
    const __m128i unbiased = _mm_xor_si128(best, _mm_set1_epi16(-32768));
    _mm_store_si128(reinterpret_cast<__m128i *>(out.distance[r]),
                    _mm_andnot_si128(missing, _mm_add_epi16(_mm_srli_epi16(unbiased, kRecordBits), _mm_set1_epi16(1))));
    const __m128i slot = _mm_or_si128(_mm_and_si128(unbiased, _mm_set1_epi16(kRecordMask)),
                                      _mm_and_si128(missing, _mm_set1_epi16(0xFF)));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out.index[r]), _mm_packus_epi16(slot, slot));
    const unsigned gaps = unsigned(_mm_movemask_epi8(missing));
    out.record[r].neighbourCount = std::uint8_t(gaps ? __builtin_ctz(gaps) / 2 : kNeighbours);
}

// Eight records per register. A record's position is one 32-bit lane
// holding its row and column as 16-bit halves, so that one multiply-add of
// the difference with itself gives the squared distance; the square root
// of a float is correctly rounded, so truncating it gives the whole
// distance exactly for squared distances below 2^24. A key holds the whole
// distance less one above the record number, biased by -32768 so that
// signed 16-bit minima order them: a record at the same position (the
// record itself included) has a distance less one of -1, which the 16-bit
// lane wraps to 0x7F80 plus its number: beyond every neighbour (whole
// distances up to 510, as this search needs, give at most 0x7EFF) and
// below the 0x7FFF of no record.
void nearestAll(TemplateLayout &out, const Positions &position)
{
    const int n = out.count;
    const int groups = (n + 7) / 8;
    const __m128i *pos = reinterpret_cast<const __m128i *>(position.data());
    // Lanes beyond the last record never win.
    alignas(16) std::int16_t tail[8];
    for (int l = 0; l < 8; ++l)
        tail[l] = (groups - 1) * 8 + l < n ? std::int16_t(-32768) : std::int16_t(0x7FFF);
    const __m128i tailMask = _mm_load_si128(reinterpret_cast<const __m128i *>(tail));
    const __m128i noKey = _mm_set1_epi16(0x7FFF);
    const __m128i lastKey = _mm_set1_epi16((510 << kRecordBits) + kRecordMask - 32768); // of a neighbour
    const __m128i lowest = _mm_setr_epi16(-32768, 0, 0, 0, 0, 0, 0, 0);
    const __m128i eight = _mm_set1_epi16(8);
    // The bias and the distance less one (-128 above the record number)
    // go in with the record numbers of the first group.
    const __m128i firstIndex = _mm_sub_epi16(_mm_setr_epi16(-32768, -32767, -32766, -32765, -32764, -32763, -32762, -32761),
                                             _mm_set1_epi16(1 << kRecordBits));

    // Keys of every group, and one more group of no keys so that groups
    // can be scanned in pairs.
    alignas(16) std::int16_t keys[(kGroups + 1) * 8];
    __m128i *key = reinterpret_cast<__m128i *>(keys);
    _mm_store_si128(key + groups, noKey);
    for (int r = 0; r < n; ++r) {
        const __m128i me = _mm_set1_epi32(position[r]);
        __m128i index = firstIndex;
        // Lane by lane, the two smallest keys over all groups: sixteen
        // different records (or no key), so the eighth smallest key is at
        // most the eighth smallest of them.
        __m128i laneMin = noKey, laneNext = noKey;
        auto keysOf = [&](int g) {
            const __m128i d0 = _mm_sub_epi16(_mm_load_si128(pos + 2 * g), me);
            const __m128i d1 = _mm_sub_epi16(_mm_load_si128(pos + 2 * g + 1), me);
            const __m128i w0 = _mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(_mm_madd_epi16(d0, d0))));
            const __m128i w1 = _mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(_mm_madd_epi16(d1, d1))));
            const __m128i k = _mm_add_epi16(_mm_slli_epi16(_mm_packs_epi32(w0, w1), kRecordBits), index);
            index = _mm_add_epi16(index, eight);
            return k;
        };
        for (int g = 0; g < groups - 1; ++g) {
            const __m128i k = keysOf(g);
            _mm_store_si128(key + g, k);
            laneNext = _mm_min_epi16(laneNext, _mm_max_epi16(laneMin, k));
            laneMin = _mm_min_epi16(laneMin, k);
        }
        const __m128i last = _mm_max_epi16(keysOf(groups - 1), tailMask);
        _mm_store_si128(key + groups - 1, last);
        laneNext = _mm_min_epi16(laneNext, _mm_max_epi16(laneMin, last));
        laneMin = _mm_min_epi16(laneMin, last);

        // A sorted register of the eight smallest keys so far: inserting a
        // key, lane l takes the larger of min(lane l, key) and lane l - 1,
        // so the key lands in its place and the larger ones move up by
        // one. It starts with the two smallest keys of every lane; then
        // only the other keys below its last lane (seldom any: the
        // insertions are a chain, and a branch on how many there are is
        // one no processor predicts) go in, group by group. Only keys of
        // no record (0x7FFF) can repeat, and they sort after every other.
        __m128i best = noKey;
        auto insert = [&](__m128i v) {
            best = _mm_max_epi16(_mm_min_epi16(best, v), _mm_or_si128(_mm_slli_si128(best, 2), lowest));
        };
        // Each key doubled, so that one shuffle of 32-bit lanes spreads it.
        auto insertAll = [&](__m128i lanes) {
            const __m128i low = _mm_unpacklo_epi16(lanes, lanes), high = _mm_unpackhi_epi16(lanes, lanes);
            insert(_mm_shuffle_epi32(low, 0x00));
            insert(_mm_shuffle_epi32(low, 0x55));
            insert(_mm_shuffle_epi32(low, 0xAA));
            insert(_mm_shuffle_epi32(low, 0xFF));
            insert(_mm_shuffle_epi32(high, 0x00));
            insert(_mm_shuffle_epi32(high, 0x55));
            insert(_mm_shuffle_epi32(high, 0xAA));
            insert(_mm_shuffle_epi32(high, 0xFF));
        };
        insertAll(laneMin);
        insertAll(laneNext);
        // Every other key of a lane is above its two smallest, so the keys
        // left to insert are those above the lane's second and at most the
        // bound.
        for (int g = 0; g < groups; g += 2) {
            const __m128i bound = _mm_min_epi16(_mm_shuffle_epi32(_mm_shufflehi_epi16(best, 0xFF), 0xFF), lastKey);
            const __m128i k0 = _mm_load_si128(key + g), k1 = _mm_load_si128(key + g + 1);
            const __m128i take0 = _mm_andnot_si128(_mm_cmpgt_epi16(k0, bound), _mm_cmpgt_epi16(k0, laneNext));
            const __m128i take1 = _mm_andnot_si128(_mm_cmpgt_epi16(k1, bound), _mm_cmpgt_epi16(k1, laneNext));
            for (unsigned below = unsigned(_mm_movemask_epi8(_mm_packs_epi16(take0, take1))); below; below &= below - 1)
                insert(_mm_set1_epi16(keys[g * 8 + __builtin_ctz(below)]));
        }
        storeNearest(out, r, best);
    }
}

// Bearings and relative keys of a record's eight neighbours side by side,
// the bearings from the table; offsets beyond it go slot by slot.
void bearingsAll(TemplateLayout &out, const BearingTable &table, const Positions &position)
{
    // Positions as (row, column) pairs of 16-bit lanes: one subtraction
    // gives both offsets, one multiply-add the table entry.
    const __m128i full = _mm_set1_epi16(360);
    const __m128i reach = _mm_set1_epi16(kNearBearing);
    const __m128i centre = _mm_set1_epi16(kNearBearing);
    const __m128i weights = _mm_set1_epi32(kNearWidth | (1 << 16)); // row x 255 + column
    const std::int16_t *deg = table.degrees.data();
    for (int r = 0; r < out.count; ++r) {
        if (out.record[r].neighbourCount != kNeighbours) {
            bearingsPlain(out, table, r);
            continue;
        }
        const std::uint8_t *j = out.index[r];
        const __m128i me = _mm_set1_epi32(position[r]);
        const __m128i d0 = _mm_sub_epi16(me, _mm_setr_epi32(position[j[0]], position[j[1]], position[j[2]], position[j[3]]));
        const __m128i d1 = _mm_sub_epi16(me, _mm_setr_epi32(position[j[4]], position[j[5]], position[j[6]], position[j[7]]));
        const __m128i a0 = _mm_max_epi16(d0, _mm_sub_epi16(_mm_setzero_si128(), d0));
        const __m128i a1 = _mm_max_epi16(d1, _mm_sub_epi16(_mm_setzero_si128(), d1));
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_max_epi16(a0, a1), reach))) {
            bearingsPlain(out, table, r);
            continue;
        }
        static_assert(kNearWidth * kNearWidth <= 65536);
        // Entries are below 255 x 255, so they fit 16-bit lanes: packed
        // (less 32768 for the signed packing, then back) and taken out one
        // lane at a time.
        const __m128i half = _mm_set1_epi32(32768);
        const __m128i entry = _mm_xor_si128(
            _mm_packs_epi32(_mm_sub_epi32(_mm_madd_epi16(_mm_add_epi16(d0, centre), weights), half),
                            _mm_sub_epi32(_mm_madd_epi16(_mm_add_epi16(d1, centre), weights), half)),
            _mm_set1_epi16(-32768));
        const __m128i degrees = _mm_setr_epi16(deg[_mm_extract_epi16(entry, 0)], deg[_mm_extract_epi16(entry, 1)],
                                               deg[_mm_extract_epi16(entry, 2)], deg[_mm_extract_epi16(entry, 3)],
                                               deg[_mm_extract_epi16(entry, 4)], deg[_mm_extract_epi16(entry, 5)],
                                               deg[_mm_extract_epi16(entry, 6)], deg[_mm_extract_epi16(entry, 7)]);
        const __m128i keys = _mm_setr_epi16(out.record[j[0]].key, out.record[j[1]].key, out.record[j[2]].key, out.record[j[3]].key,
                                            out.record[j[4]].key, out.record[j[5]].key, out.record[j[6]].key, out.record[j[7]].key);
        const __m128i own = _mm_set1_epi16(out.record[r].key);
        // 0..360 minus 1..360, and 1..360 minus 1..360: plus 360 below 0.
        __m128i bearing = _mm_sub_epi16(degrees, own);
        bearing = _mm_add_epi16(bearing, _mm_and_si128(_mm_srai_epi16(bearing, 15), full));
        __m128i relative = _mm_sub_epi16(keys, own);
        relative = _mm_add_epi16(relative, _mm_and_si128(_mm_srai_epi16(relative, 15), full));
        _mm_store_si128(reinterpret_cast<__m128i *>(out.bearing[r]), bearing);
        _mm_store_si128(reinterpret_cast<__m128i *>(out.relativeKey[r]), relative);
    }
}

// ---- the same on the 256-bit lanes of processors that have them ----------
//
// Sixteen records per register. The narrowing of two registers of eight
// 32-bit distances keeps 128-bit halves apart, so a register's lanes hold
// the records 0-3, 8-11, 4-7 and 12-15 of its group: the record numbers
// come in that order too, and since a key carries its record number, the
// order of the lanes matters nowhere else.

// A key (in every lane) into the sorted register of the eight smallest.
__attribute__((target("avx2"), always_inline)) inline __m128i insertKey(__m128i best, __m128i v)
{
    const __m128i lowest = _mm_setr_epi16(-32768, 0, 0, 0, 0, 0, 0, 0);
    return _mm_max_epi16(_mm_min_epi16(best, v), _mm_or_si128(_mm_slli_si128(best, 2), lowest));
}

// One layer of a bitonic sorting network over the eight 16-bit lanes of
// each 128-bit half: lane i meets lane i ^ span, and keeps the smaller when
// it is the lower of the two in a run of `run` lanes sorted upwards (runs
// alternate up and down), else the larger.
template <int span, int run> struct BitonicLayer {
    static constexpr int blend()
    {
        int mask = 0;
        for (int i = 0; i < 8; ++i) {
            const bool up = (i & run) == 0, lower = (i & span) == 0;
            if (up != lower)
                mask |= 1 << i;
        }
        return mask;
    }
};

template <int span, int run>
__attribute__((target("avx2"), always_inline)) inline __m256i bitonicLayer(__m256i v, __m256i partner)
{
    constexpr int mask = BitonicLayer<span, run>::blend();
    const __m256i other = _mm256_shuffle_epi8(v, partner);
    return _mm256_blend_epi16(_mm256_min_epi16(v, other), _mm256_max_epi16(v, other), mask);
}

template <int span>
__attribute__((target("avx2"), always_inline)) inline __m128i bitonicLayer(__m128i v, __m128i partner)
{
    constexpr int mask = BitonicLayer<span, 8>::blend();
    const __m128i other = _mm_shuffle_epi8(v, partner);
    return _mm_blend_epi16(_mm_min_epi16(v, other), _mm_max_epi16(v, other), mask);
}

// Byte shuffles that bring each 16-bit lane its partner span lanes away.
template <int span> __attribute__((target("avx2"), always_inline)) inline __m256i partnerLanes()
{
    constexpr auto b = [](int i) { return char(2 * ((i / 2) ^ span) + i % 2); };
    return _mm256_setr_epi8(b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9), b(10), b(11), b(12), b(13),
                            b(14), b(15), b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9), b(10), b(11),
                            b(12), b(13), b(14), b(15));
}

// The eight smallest of sixteen keys (eight in each half), in order: both
// halves sorted upwards by one network, the second turned round so that
// the smaller of each pair of lanes are the eight smallest (a sequence
// that rises then falls), which three more layers put in order. Equal
// keys (only the 0x7FFF of no record) are alike, so any network gives the
// same register as inserting the keys one by one.
__attribute__((target("avx2"), always_inline)) inline __m128i smallestEight(__m128i a, __m128i b)
{
    const __m256i one = partnerLanes<1>(), two = partnerLanes<2>(), four = partnerLanes<4>();
    __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    v = bitonicLayer<1, 2>(v, one);
    v = bitonicLayer<2, 4>(v, two);
    v = bitonicLayer<1, 4>(v, one);
    v = bitonicLayer<4, 8>(v, four);
    v = bitonicLayer<2, 8>(v, two);
    v = bitonicLayer<1, 8>(v, one);
    const __m128i reversed = _mm_shuffle_epi8(_mm256_extracti128_si256(v, 1),
                                              _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1));
    __m128i m = _mm_min_epi16(_mm256_castsi256_si128(v), reversed);
    m = bitonicLayer<4>(m, _mm256_castsi256_si128(four));
    m = bitonicLayer<2>(m, _mm256_castsi256_si128(two));
    return bitonicLayer<1>(m, _mm256_castsi256_si128(one));
}

// The record numbers of each group's lanes, less 32768 and the distance
// less one (1 << kRecordBits), as the keys carry them.
// (16-bit lanes: the sums wrap, as the keys' do).
constexpr int kLaneRecord[16] = {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15};
alignas(32) constexpr std::array<std::array<std::int16_t, 16>, kWideGroups> kGroupIndex = [] {
    std::array<std::array<std::int16_t, 16>, kWideGroups> t{};
    for (int g = 0; g < kWideGroups; ++g)
        for (int l = 0; l < 16; ++l)
            t[std::size_t(g)][std::size_t(l)] = std::int16_t(16 * g + kLaneRecord[l] - 32768 - (1 << kRecordBits));
    return t;
}();

// The keys of group g of kGroupCount from its shifted whole distances,
// the lanes beyond the last record raised to no key.
template <int kGroupCount>
__attribute__((target("avx2"), always_inline)) inline __m256i groupKeys(const __m256i *distance, int g, __m256i tailMask)
{
    const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i *>(kGroupIndex[std::size_t(g)].data()));
    const __m256i k = _mm256_add_epi16(distance[g], index);
    return g == kGroupCount - 1 ? _mm256_max_epi16(k, tailMask) : k;
}

// The whole distances of sixteen records (two registers of positions) from
// me, in the lanes' record order, shifted into place above the record
// number of a key.
__attribute__((target("avx2"), always_inline)) inline __m256i wideDistances(const __m256i *pos, __m256i me)
{
    const __m256i d0 = _mm256_sub_epi16(_mm256_load_si256(pos), me);
    const __m256i d1 = _mm256_sub_epi16(_mm256_load_si256(pos + 1), me);
    const __m256i w0 = _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(d0, d0))));
    const __m256i w1 = _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(d1, d1))));
    return _mm256_slli_epi16(_mm256_packs_epi32(w0, w1), kRecordBits);
}

// Sixteen registers of sixteen 16-bit lanes transposed in place.
__attribute__((target("avx2"), always_inline)) inline void transpose16(__m256i *a)
{
    __m256i t[16], u[16];
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm256_unpacklo_epi16(a[2 * i], a[2 * i + 1]);
        t[2 * i + 1] = _mm256_unpackhi_epi16(a[2 * i], a[2 * i + 1]);
    }
    // t[4q + 0..3] hold rows 4q..4q+3 (in pairs), columns 0-3 and 4-7 of each half.
    for (int q = 0; q < 4; ++q) {
        u[4 * q] = _mm256_unpacklo_epi32(t[4 * q], t[4 * q + 2]);
        u[4 * q + 1] = _mm256_unpackhi_epi32(t[4 * q], t[4 * q + 2]);
        u[4 * q + 2] = _mm256_unpacklo_epi32(t[4 * q + 1], t[4 * q + 3]);
        u[4 * q + 3] = _mm256_unpackhi_epi32(t[4 * q + 1], t[4 * q + 3]);
    }
    // u[4q + c] holds rows 4q..4q+3 of the columns 2c and 2c + 1 of each half.
    for (int h = 0; h < 2; ++h)
        for (int c = 0; c < 4; ++c) {
            const __m256i lo = _mm256_unpacklo_epi64(u[8 * h + c], u[8 * h + 4 + c]);
            const __m256i hi = _mm256_unpackhi_epi64(u[8 * h + c], u[8 * h + 4 + c]);
            t[8 * h + 2 * c] = lo;     // column 2c of rows 8h..8h+7 (and column 2c + 8 above)
            t[8 * h + 2 * c + 1] = hi; // column 2c + 1
        }
    for (int k = 0; k < 8; ++k) {
        a[k] = _mm256_permute2x128_si256(t[k], t[8 + k], 0x20);
        a[k + 8] = _mm256_permute2x128_si256(t[k], t[8 + k], 0x31);
    }
}

// The search for a given number of groups of sixteen, so that the loops
// over the groups are laid out straight, with each group's record numbers
// as a constant and the first group taken as the smallest keys of its lanes.
template <int kGroupCount>
__attribute__((target("avx2"))) void nearestAllWideOf(TemplateLayout &out, const Positions &position)
{
    static_assert(kGroupCount >= 1 && kGroupCount <= kWideGroups);
    const int n = out.count;
    const __m256i *pos = reinterpret_cast<const __m256i *>(position.data());
    // Lanes beyond the last record never win.
    alignas(32) std::int16_t tail[16];
    for (int l = 0; l < 16; ++l)
        tail[l] = (kGroupCount - 1) * 16 + kLaneRecord[l] < n ? std::int16_t(-32768) : std::int16_t(0x7FFF);
    const __m256i tailMask = _mm256_load_si256(reinterpret_cast<const __m256i *>(tail));
    const __m256i noKey = _mm256_set1_epi16(0x7FFF);
    const __m128i lastKey = _mm_set1_epi16((510 << kRecordBits) + kRecordMask - 32768); // of a neighbour

    // The whole distances of every record to every group, each pair of
    // groups taken once: the rows of the records of one group against the
    // other, and their transpose for the records of the other. The
    // multiply-adds, conversions and square roots share two vector ports
    // with the keys' minima and set the search's pace; the transposes run
    // on the shuffle port, which has room. The rows of a group are taken
    // in its lanes' record order, so that a transposed row's lanes follow
    // that order too. Records past the last (at position 0) give rows that
    // are never read and lanes that the tail mask raises to no key. The
    // loops over a group's sixteen rows are laid out straight (some
    // compilers keep them as loops, a tenth more instructions for the
    // conversion).
    alignas(32) __m256i distance[kGroupCount * 16][kGroupCount];
    for (int g = 0; g < kGroupCount; ++g) {
#pragma GCC unroll 16
        for (int t = 0; t < 16; ++t) {
            const int r = 16 * g + kLaneRecord[t];
            distance[r][g] = wideDistances(pos + 2 * g, _mm256_set1_epi32(position.word[r]));
        }
        for (int h = g + 1; h < kGroupCount; ++h) {
            __m256i rows[16];
#pragma GCC unroll 16
            for (int t = 0; t < 16; ++t) {
                const int r = 16 * g + kLaneRecord[t];
                rows[t] = wideDistances(pos + 2 * h, _mm256_set1_epi32(position.word[r]));
                distance[r][h] = rows[t];
            }
            transpose16(rows);
#pragma GCC unroll 16
            for (int t = 0; t < 16; ++t)
                distance[16 * h + kLaneRecord[t]][g] = rows[t];
        }
    }

    for (int r = 0; r < n; ++r) {
        // Lane by lane, the three smallest keys over all groups.
        // (The second group's keys only sort against the first's.)
        __m256i laneMin = groupKeys<kGroupCount>(distance[r], 0, tailMask), laneNext = noKey, laneThird = noKey;
        if constexpr (kGroupCount > 1) {
            const __m256i k = groupKeys<kGroupCount>(distance[r], 1, tailMask);
            laneNext = _mm256_max_epi16(laneMin, k);
            laneMin = _mm256_min_epi16(laneMin, k);
        }
#pragma GCC unroll 8
        for (int g = 2; g < kGroupCount; ++g) {
            const __m256i k = groupKeys<kGroupCount>(distance[r], g, tailMask);
            laneThird = _mm256_min_epi16(laneThird, _mm256_max_epi16(laneNext, k));
            laneNext = _mm256_min_epi16(laneNext, _mm256_max_epi16(laneMin, k));
            laneMin = _mm256_min_epi16(laneMin, k);
        }
        // The two halves' lanes together: the smallest two of the six keys
        // of which each half holds its three smallest in order, and the
        // third smallest, the least of the keys left out.
        const __m128i minLow = _mm256_castsi256_si128(laneMin), minHigh = _mm256_extracti128_si256(laneMin, 1);
        const __m128i nextLow = _mm256_castsi256_si128(laneNext), nextHigh = _mm256_extracti128_si256(laneNext, 1);
        const __m128i thirdLow = _mm256_castsi256_si128(laneThird), thirdHigh = _mm256_extracti128_si256(laneThird, 1);
        const __m128i min8 = _mm_min_epi16(minLow, minHigh);
        const __m128i next8 = _mm_min_epi16(_mm_max_epi16(minLow, minHigh), _mm_min_epi16(nextLow, nextHigh));
        const __m128i third8 = _mm_min_epi16(_mm_min_epi16(thirdLow, thirdHigh),
                                             _mm_min_epi16(_mm_max_epi16(minLow, nextHigh), _mm_max_epi16(nextLow, minHigh)));

        // The sorted register of the eight smallest keys, as in the narrow
        // search: the two smallest of every lane first, then, unless every
        // key left out lies above the eighth smallest so far, the keys of a
        // lane above its two smallest and at most that eighth (the bound
        // is not lowered as keys go in: a key above the register's last
        // lane changes nothing).
        __m128i best = smallestEight(min8, next8);
        const __m128i bound8 = _mm_min_epi16(_mm_shuffle_epi32(_mm_shufflehi_epi16(best, 0xFF), 0xFF), lastKey);
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(third8, bound8)) != 0xFFFF) {
            const __m256i next = _mm256_broadcastsi128_si256(next8);
            const __m256i bound = _mm256_broadcastsi128_si256(bound8);
#pragma GCC unroll 8
            for (int g = 0; g < kGroupCount; ++g) {
                // The group's keys made again from the table, which is
                // cheaper than storing every record's keys for the half of
                // the records that come here.
                alignas(32) std::int16_t keys[16];
                const __m256i k = groupKeys<kGroupCount>(distance[r], g, tailMask);
                _mm256_store_si256(reinterpret_cast<__m256i *>(keys), k);
                const __m256i take = _mm256_andnot_si256(_mm256_cmpgt_epi16(k, bound), _mm256_cmpgt_epi16(k, next));
                for (unsigned below = unsigned(_mm256_movemask_epi8(take)) & 0x55555555u; below; below &= below - 1)
                    best = insertKey(best, _mm_set1_epi16(keys[__builtin_ctz(below) / 2]));
            }
        }
        storeNearest(out, r, best);
    }
}

void nearestAllWide(TemplateLayout &out, const Positions &position)
{
    static_assert(kWideGroups == 7);
    switch ((out.count + 15) / 16) {
    case 1: nearestAllWideOf<1>(out, position); break;
    case 2: nearestAllWideOf<2>(out, position); break;
    case 3: nearestAllWideOf<3>(out, position); break;
    case 4: nearestAllWideOf<4>(out, position); break;
    case 5: nearestAllWideOf<5>(out, position); break;
    case 6: nearestAllWideOf<6>(out, position); break;
    default: nearestAllWideOf<7>(out, position); break;
    }
}

// The record order of the counting passes, by rank on 256-bit lanes: a
// record's place is the number of records whose key above the input
// position is smaller, counted for sixteen records at a time.
template <int kGroupCount>
__attribute__((target("avx2"))) void sortByKeyWideOf(const std::uint32_t *words, int n, std::uint16_t *order)
{
    static_assert(kGroupCount >= 1 && kGroupCount <= kWideGroups);
    // Less 32768, so that signed comparisons order them ((360 << 7) + 99
    // less 32768 is 13,411); lanes beyond the last record hold more.
    alignas(32) std::int16_t value[kGroupCount * 16];
    for (int i = 0; i < n; ++i)
        value[i] = std::int16_t(((keyOf(words[i]) << kRecordBits) | i) - 32768);
    for (int i = n; i < kGroupCount * 16; ++i)
        value[i] = 0x7FFF;
    // The counts of each group in a register of its own (an array of
    // registers was kept in memory by some compilers).
    static_assert(kWideGroups == 7);
    const __m256i *at = reinterpret_cast<const __m256i *>(value);
    const __m256i v0 = at[0], v1 = kGroupCount > 1 ? at[1] : v0, v2 = kGroupCount > 2 ? at[2] : v0,
                  v3 = kGroupCount > 3 ? at[3] : v0, v4 = kGroupCount > 4 ? at[4] : v0,
                  v5 = kGroupCount > 5 ? at[5] : v0, v6 = kGroupCount > 6 ? at[6] : v0;
    __m256i r0{}, r1{}, r2{}, r3{}, r4{}, r5{}, r6{};
#pragma GCC unroll 2
    for (int i = 0; i < n; ++i) {
        const __m256i x = _mm256_set1_epi16(value[i]);
        r0 = _mm256_sub_epi16(r0, _mm256_cmpgt_epi16(v0, x));
        if constexpr (kGroupCount > 1)
            r1 = _mm256_sub_epi16(r1, _mm256_cmpgt_epi16(v1, x));
        if constexpr (kGroupCount > 2)
            r2 = _mm256_sub_epi16(r2, _mm256_cmpgt_epi16(v2, x));
        if constexpr (kGroupCount > 3)
            r3 = _mm256_sub_epi16(r3, _mm256_cmpgt_epi16(v3, x));
        if constexpr (kGroupCount > 4)
            r4 = _mm256_sub_epi16(r4, _mm256_cmpgt_epi16(v4, x));
        if constexpr (kGroupCount > 5)
            r5 = _mm256_sub_epi16(r5, _mm256_cmpgt_epi16(v5, x));
        if constexpr (kGroupCount > 6)
            r6 = _mm256_sub_epi16(r6, _mm256_cmpgt_epi16(v6, x));
    }
    alignas(32) std::int16_t place[kWideGroups * 16];
    __m256i *to = reinterpret_cast<__m256i *>(place);
    to[0] = r0, to[1] = r1, to[2] = r2, to[3] = r3, to[4] = r4, to[5] = r5, to[6] = r6;
    for (int i = 0; i < n; ++i)
        order[place[i]] = std::uint16_t(value[i] + 32768);
}

void sortByKeyWide(const std::uint32_t *words, int n, std::uint16_t *order)
{
    switch ((n + 15) / 16) {
    case 1: sortByKeyWideOf<1>(words, n, order); break;
    case 2: sortByKeyWideOf<2>(words, n, order); break;
    case 3: sortByKeyWideOf<3>(words, n, order); break;
    case 4: sortByKeyWideOf<4>(words, n, order); break;
    case 5: sortByKeyWideOf<5>(words, n, order); break;
    case 6: sortByKeyWideOf<6>(words, n, order); break;
    default: sortByKeyWideOf<7>(words, n, order); break;
    }
}

// The records in key order, eight at a time: each one's row, column, key
// and neighbour count 0 (one 8-byte piece), its position and key for the
// searches, and the extents of the rows and columns. The records past the
// last multiple of eight are left to the caller; the count placed is
// returned.
__attribute__((target("avx2"))) int placeRecordsWide(const std::uint32_t *words, const std::uint16_t *order, int n,
                                                     TemplateLayout &out, Positions &position, Extents &extents)
{
    static_assert(sizeof(LayoutRecord) == 8 && offsetof(LayoutRecord, column) == 2 &&
                  offsetof(LayoutRecord, key) == 4 && offsetof(LayoutRecord, neighbourCount) == 6);
    const __m256i recordMask = _mm256_set1_epi32(kRecordMask);
    const __m256i field = _mm256_set1_epi32(0x1FF);
    const __m256i columnField = _mm256_set1_epi32(0x1FF << 16);
    // Rows and columns as 16-bit halves (both below 512).
    __m256i low = _mm256_set1_epi16(0x7FFF), high = _mm256_setzero_si256();
    const int placed = n & ~7;
    for (int r = 0; r < placed; r += 8) {
        const __m256i entry = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(order + r)));
        const __m256i w = _mm256_i32gather_epi32(reinterpret_cast<const int *>(words),
                                                 _mm256_and_si256(entry, recordMask), 4);
        const __m256i place = _mm256_or_si256(_mm256_and_si256(w, field),
                                              _mm256_and_si256(_mm256_slli_epi32(w, 7), columnField));
        const __m256i key = _mm256_srli_epi32(entry, kRecordBits);
        _mm256_store_si256(reinterpret_cast<__m256i *>(position.word + r), place);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(position.key + r), key);
        low = _mm256_min_epi16(low, place);
        high = _mm256_max_epi16(high, place);
        // Records 0, 1, 4, 5 and 2, 3, 6, 7 as (place, key) pairs.
        const __m256i first = _mm256_unpacklo_epi32(place, key), second = _mm256_unpackhi_epi32(place, key);
        __m128i *to = reinterpret_cast<__m128i *>(out.record + r);
        _mm_storeu_si128(to, _mm256_castsi256_si128(first));
        _mm_storeu_si128(to + 1, _mm256_castsi256_si128(second));
        _mm_storeu_si128(to + 2, _mm256_extracti128_si256(first, 1));
        _mm_storeu_si128(to + 3, _mm256_extracti128_si256(second, 1));
    }
    if (placed > 0) {
        __m128i l = _mm_min_epi16(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
        __m128i h = _mm_max_epi16(_mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1));
        l = _mm_min_epi16(l, _mm_shuffle_epi32(l, 0x4E));
        h = _mm_max_epi16(h, _mm_shuffle_epi32(h, 0x4E));
        l = _mm_min_epi16(l, _mm_shuffle_epi32(l, 0xB1));
        h = _mm_max_epi16(h, _mm_shuffle_epi32(h, 0xB1));
        extents.minRow = std::min(extents.minRow, _mm_extract_epi16(l, 0));
        extents.minColumn = std::min(extents.minColumn, _mm_extract_epi16(l, 1));
        extents.maxRow = std::max(extents.maxRow, _mm_extract_epi16(h, 0));
        extents.maxColumn = std::max(extents.maxColumn, _mm_extract_epi16(h, 1));
    }
    return placed;
}

// Bearings and relative keys of a record's eight neighbours on 32-bit
// lanes, positions, table degrees and keys gathered; offsets beyond the
// table go slot by slot, after the loop (a call in it would have the
// constants made again for every record).
__attribute__((target("avx2"))) void bearingsAllWide(TemplateLayout &out, const BearingTable &table,
                                                     const Positions &position)
{
    const __m256i full = _mm256_set1_epi32(360);
    const __m256i reach = _mm256_set1_epi16(kNearBearing);
    const __m256i centre = _mm256_set1_epi16(kNearBearing);
    const __m256i weights = _mm256_set1_epi32(kNearWidth | (1 << 16)); // row x 255 + column
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const int *deg = reinterpret_cast<const int *>(table.degrees.data());
    const int n = out.count;
    std::uint8_t plain[kMaxRecords];
    int plainCount = 0;
    for (int r = 0; r < n; ++r) {
        if (out.record[r].neighbourCount != kNeighbours) {
            plain[plainCount++] = std::uint8_t(r);
            continue;
        }
        const __m256i j = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(out.index[r])));
        const __m256i d = _mm256_sub_epi16(_mm256_set1_epi32(position[r]), _mm256_i32gather_epi32(position.word, j, 4));
        if (_mm256_movemask_epi8(_mm256_cmpgt_epi16(_mm256_abs_epi16(d), reach))) {
            plain[plainCount++] = std::uint8_t(r);
            continue;
        }
        // Entries are below 255 x 255, read as 32 bits from an entry on.
        const __m256i entry = _mm256_madd_epi16(_mm256_add_epi16(d, centre), weights);
        const __m256i degrees = _mm256_and_si256(_mm256_i32gather_epi32(deg, entry, 2), low16);
        const __m256i keys = _mm256_i32gather_epi32(position.key, j, 4);
        const __m256i own = _mm256_set1_epi32(position.key[r]);
        // 0..360 minus 1..360, and 1..360 minus 1..360: plus 360 below 0.
        __m256i bearing = _mm256_sub_epi32(degrees, own);
        bearing = _mm256_add_epi32(bearing, _mm256_and_si256(_mm256_srai_epi32(bearing, 31), full));
        __m256i relative = _mm256_sub_epi32(keys, own);
        relative = _mm256_add_epi32(relative, _mm256_and_si256(_mm256_srai_epi32(relative, 31), full));
        // Narrowed by halves (bearings 0-3, relative keys 0-3, bearings
        // 4-7, relative keys 4-7), then the bearings put together.
        const __m256i both = _mm256_permute4x64_epi64(_mm256_packs_epi32(bearing, relative), 0xD8);
        _mm_store_si128(reinterpret_cast<__m128i *>(out.bearing[r]), _mm256_castsi256_si128(both));
        _mm_store_si128(reinterpret_cast<__m128i *>(out.relativeKey[r]), _mm256_extracti128_si256(both, 1));
    }
    for (int i = 0; i < plainCount; ++i)
        bearingsPlain(out, table, plain[i]);
}

bool wideLanesAvailable()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#else

void nearestAll(TemplateLayout &out, const Positions &)
{
    for (int r = 0; r < out.count; ++r)
        nearestPlain(out, r);
}

void bearingsAll(TemplateLayout &out, const BearingTable &table, const Positions &)
{
    for (int r = 0; r < out.count; ++r)
        bearingsPlain(out, table, r);
}

void nearestAllWide(TemplateLayout &out, const Positions &position)
{
    nearestAll(out, position);
}

void sortByKeyWide(const std::uint32_t *words, int n, std::uint16_t *order)
{
    sortByKey(words, n, order);
}

void bearingsAllWide(TemplateLayout &out, const BearingTable &table, const Positions &position)
{
    bearingsAll(out, table, position);
}

int placeRecordsWide(const std::uint32_t *, const std::uint16_t *, int, TemplateLayout &, Positions &, Extents &)
{
    return 0;
}

bool wideLanesAvailable()
{
    return false;
}

#endif

const bool kWideLanesAvailable = wideLanesAvailable();

} // namespace

bool &layoutWideLanes()
{
    static bool wide = true;
    return wide;
}

int bearingDegrees(int row0, int col0, int row1, int col1)
{
    return bearingTable().at(row0 - row1, col0 - col1);
}

bool layOutTemplate(const std::uint32_t *words, int count, TemplateLayout &out)
{
    out.count = 0;
    if (count < kMinRecords || count > kMaxRecords)
        return false;
    const int n = count;
    out.count = n;

    const bool wide = kWideLanesAvailable && layoutWideLanes();
    std::uint16_t order[kMaxRecords];
    if (wide)
        sortByKeyWide(words, n, order);
    else
        sortByKey(words, n, order);
    Extents extents;
    Positions position;
    position.clearTail(n);
    for (int r = wide ? placeRecordsWide(words, order, n, out, position, extents) : 0; r < n; ++r) {
        const std::uint32_t w = words[order[r] & kRecordMask];
        const int row = int(w & 0x1FF), column = int((w >> 9) & 0x1FF);
        LayoutRecord &record = out.record[r];
        record.row = std::int16_t(row);
        record.column = std::int16_t(column);
        record.key = std::int16_t(order[r] >> kRecordBits);
        record.neighbourCount = 0;
        record.spare = 0;
        position.word[r] = std::int32_t(std::uint32_t(row) | (std::uint32_t(column) << 16));
        position.key[r] = record.key;
        extents.minRow = std::min(extents.minRow, row);
        extents.maxRow = std::max(extents.maxRow, row);
        extents.minColumn = std::min(extents.minColumn, column);
        extents.maxColumn = std::max(extents.maxColumn, column);
    }
    const int minRow = extents.minRow, maxRow = extents.maxRow, minColumn = extents.minColumn,
              maxColumn = extents.maxColumn;
    out.minRow = minRow, out.maxRow = maxRow, out.minColumn = minColumn, out.maxColumn = maxColumn;

    // Keys need whole distances up to 510, which minutiae of the image
    // always have; foreign words spread wider are scanned plainly.
    const int spreadRows = maxRow - minRow, spreadColumns = maxColumn - minColumn;
    if (spreadRows * spreadRows + spreadColumns * spreadColumns >= 511 * 511) {
        for (int r = 0; r < n; ++r)
            nearestPlain(out, r);
    } else if (wide) {
        nearestAllWide(out, position);
    } else {
        nearestAll(out, position);
    }
    if (wide)
        bearingsAllWide(out, bearingTable(), position);
    else
        bearingsAll(out, bearingTable(), position);
    return true;
}

void buildTemplate(const std::uint32_t *words, int count, const DegreeMap *degrees,
                   std::uint8_t *out)
{
    std::memset(out, 0, kTemplateSize);
    TemplateLayout layout; // fields filled as used
    if (!layOutTemplate(words, count, layout))
        return;
    const int n = layout.count;

    storeWord(out, templateHeader(n));
    const int indexOffset = 4 + kRecordBytes * n;
    storeWord(out + indexOffset + 4 * kIndexEntries,
              (std::uint32_t(layout.minRow) << 16) | std::uint32_t(layout.maxRow));
    storeWord(out + indexOffset + 4 * kIndexEntries + 4,
              (std::uint32_t(layout.minColumn) << 16) | std::uint32_t(layout.maxColumn));

    for (int r = 0; r < n; ++r) {
        const int key = layout.record[r].key, row = layout.record[r].row, column = layout.record[r].column;
        std::uint8_t *rec = out + 4 + kRecordBytes * r;
        storeWord(rec, (std::uint32_t(column) << 18) | (std::uint32_t(row) << 9) | std::uint32_t(key));
        for (int s = 0; s < kNeighbours; ++s) {
            rec[36 + s] = layout.index[r][s];
            if (s < layout.record[r].neighbourCount)
                storeWord(rec + 4 + 4 * s, std::uint32_t(layout.distance[r][s]) |
                                               (std::uint32_t(layout.bearing[r][s]) << 10) |
                                               (std::uint32_t(layout.relativeKey[r][s]) << 19));
        }

        if (degrees) {
            const int k = key % 360;
            const SampleOffset *in = innerSampleOffsets(k);
            const SampleOffset *outer = outerSampleOffsets(k);
            for (int m = 0; m < kSamplesPerSet; ++m) {
                rec[44 + m] = sampleAt(*degrees, row + in[m].row, column + in[m].column, key);
                rec[60 + m] = sampleAt(*degrees, row + outer[m].row, column + outer[m].column, key);
            }
        }
    }

    // Direction index: slot k lists the records of key k as [low, high):
    // bits 0-15 the zero-based first record with key >= k, bits 16-31 the
    // one-based last record with key <= k. Slot 0 stands for key 360.
    // Keys ascend through the records, so one pass serves every slot.
    int lo = 0;
    for (int k = 1; k <= kIndexEntries; ++k) {
        while (lo < n && layout.record[lo].key < k)
            ++lo;
        int hi = lo;
        while (hi < n && layout.record[hi].key == k)
            ++hi;
        storeWord(out + indexOffset + 4 * (k % kIndexEntries), (std::uint32_t(hi) << 16) | std::uint32_t(lo));
    }
}

void writeFeatureRecord(const std::uint32_t *words, int count, const DegreeMap *degrees,
                        std::uint8_t *record)
{
    buildTemplate(words, count, degrees, record);
    writeCompact(words, count, record + kCompactOffset);
}

std::pair<int, int> Template::keyRange(int key) const
{
    const std::uint32_t e = directionIndex[((key % 360) + 360) % 360];
    int lo = int(e & 0xFFFF);
    int hi = int(e >> 16);
    lo = std::clamp(lo, 0, count);
    hi = std::clamp(hi, lo, count);
    return {lo, hi};
}

TemplateStatus parseTemplate(const std::uint8_t *t, Template &out)
{
    out.count = 0;
    const std::uint32_t header = loadWord(t);
    if (header == 0)
        return TemplateStatus::Empty;
    const int n = int(header >> 16);
    if (n < 1 || n > kMaxRecords || header != templateHeader(n))
        return TemplateStatus::Malformed;
    out.count = n;
    for (int r = 0; r < n; ++r) {
        const std::uint8_t *rec = t + 4 + kRecordBytes * r;
        MinutiaRecord &m = out.records[r];
        const std::uint32_t w0 = loadWord(rec);
        m.key = int(w0 & 0x1FF);
        m.row = int((w0 >> 9) & 0x1FF);
        m.column = int((w0 >> 18) & 0x1FF);
        for (int s = 0; s < kNeighbours; ++s) {
            const std::uint32_t w = loadWord(rec + 4 + 4 * s);
            const int index = rec[36 + s];
            Neighbour &nb = m.neighbours[s];
            if (index >= n || (w & 0x3FF) == 0) {
                nb = Neighbour{};
                continue;
            }
            nb.distance = int(w & 0x3FF);
            nb.bearing = int((w >> 10) & 0x1FF);
            nb.relativeKey = int((w >> 19) & 0x1FF);
            nb.index = index;
        }
        std::memcpy(m.inner, rec + 44, kSamplesPerSet);
        std::memcpy(m.outer, rec + 60, kSamplesPerSet);
    }
    const std::uint8_t *index = t + 4 + kRecordBytes * n;
    for (int k = 0; k < kIndexEntries; ++k)
        out.directionIndex[k] = loadWord(index + 4 * k);
    const std::uint32_t rows = loadWord(index + 4 * kIndexEntries);
    const std::uint32_t cols = loadWord(index + 4 * kIndexEntries + 4);
    out.minRow = int(rows >> 16);
    out.maxRow = int(rows & 0xFFFF);
    out.minColumn = int(cols >> 16);
    out.maxColumn = int(cols & 0xFFFF);
    return TemplateStatus::Valid;
}

} // namespace pelorin
