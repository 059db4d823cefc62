#include "match/match_template.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelorin {
namespace {

// A sample byte is the orientation relative to the key plus one (1..180),
// 0 where there is none. Bytes above 180 can only come from a writer that
// let a negative difference wrap; read them back onto the half circle.
constexpr std::array<std::uint8_t, 256> kSampleTable = [] {
    std::array<std::uint8_t, 256> t{};
    t[0] = 255;
    for (int s = 1; s < 256; ++s) {
        int rel = s - 1;
        if (rel >= 180)
            rel -= 76;   // (x + 180) mod 256 read back as x mod 180
        t[std::size_t(s)] = std::uint8_t(((rel % 180) + 180) % 180);
    }
    return t;
}();

typedef std::uint8_t SampleBytes __attribute__((vector_size(16)));

// Sixteen sample bytes into orientations (0..179, 255 for none); true when
// any sample is present.
#if defined(__SSE2__)
bool readSamples(const std::uint8_t *src, std::uint8_t *dst)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    const __m128i zero = _mm_setzero_si128();
    const bool over = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, _mm_set1_epi8(char(180))), zero)) != 0xFFFF;
    if (!over) {
        // A missing sample (0) less one wraps to 255, the mark of none.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_sub_epi8(v, _mm_set1_epi8(1)));
    } else {
        for (int s = 0; s < kSamples; ++s)
            dst[s] = kSampleTable[src[s]];
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) != 0xFFFF;
}

// Both sets of a record (inner then outer, side by side in the record and
// in the working form); true when any sample is present.
__attribute__((always_inline)) inline bool readBothSamples(const std::uint8_t *src, MatchMinutia &m)
{
    static_assert(offsetof(MatchMinutia, outer) == offsetof(MatchMinutia, inner) + kSamples);
    const __m128i inner = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    const __m128i outer = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + kSamples));
    const __m128i zero = _mm_setzero_si128();
    const __m128i over = _mm_subs_epu8(_mm_max_epu8(inner, outer), _mm_set1_epi8(char(180)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, zero)) != 0xFFFF) {
        readSamples(src, m.inner);
        readSamples(src + kSamples, m.outer);
    } else {
        // A missing sample (0) less one wraps to 255, the mark of none.
        const __m128i oneLess = _mm_set1_epi8(1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(m.inner), _mm_sub_epi8(inner, oneLess));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(m.outer), _mm_sub_epi8(outer, oneLess));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(inner, outer), zero)) != 0xFFFF;
}
#else
bool readSamples(const std::uint8_t *src, std::uint8_t *dst)
{
    SampleBytes v;
    std::memcpy(&v, src, sizeof v);
    const SampleBytes over = v > 180;
    std::uint64_t overBits[2], present[2];
    std::memcpy(overBits, &over, sizeof overBits);
    if ((overBits[0] | overBits[1]) == 0) {
        const SampleBytes none = v == 0;
        const SampleBytes out = none ? SampleBytes{} + 255 : v - 1;
        std::memcpy(dst, &out, sizeof out);
    } else {
        for (int s = 0; s < kSamples; ++s)
            dst[s] = kSampleTable[src[s]];
    }
    std::memcpy(present, &v, sizeof present);
    return (present[0] | present[1]) != 0;
}

__attribute__((always_inline)) inline bool readBothSamples(const std::uint8_t *src, MatchMinutia &m)
{
    const bool innerPresent = readSamples(src, m.inner);
    const bool outerPresent = readSamples(src + kSamples, m.outer);
    return innerPresent || outerPresent;
}
#endif

inline std::uint32_t recordWord(const std::uint8_t *p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
#else
    return loadWord(p);
#endif
}

// A 9-bit field folded onto 0..359.
inline std::int16_t degrees9(std::uint32_t v)
{
    return std::int16_t(v >= 360 ? v - 360 : v);
}

typedef std::uint32_t WordLanes __attribute__((vector_size(32)));

typedef std::uint8_t IndexBytes __attribute__((vector_size(8)));

inline bool anyLane(NeighbourLanes v)
{
    std::uint64_t bits[2];
    std::memcpy(bits, &v, sizeof bits);
    return (bits[0] | bits[1]) != 0;
}

#if !defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The eight slots as MatchNeighbour entries (distance, bearing, relative
// key, index and a spare byte), two 64-bit entries at a time.
void packNeighbours(NeighbourLanes distance, NeighbourLanes bearing, NeighbourLanes relKey, IndexBytes index,
                    MatchNeighbour *nb)
{
    static_assert(sizeof(MatchNeighbour) == 8 && offsetof(MatchNeighbour, bearing) == 2 &&
                  offsetof(MatchNeighbour, relKey) == 4 && offsetof(MatchNeighbour, index) == 6);
    const NeighbourLanes wide = __builtin_convertvector(index, NeighbourLanes);
    const NeighbourLanes db01 = __builtin_shufflevector(distance, bearing, 0, 8, 1, 9, 2, 10, 3, 11);
    const NeighbourLanes db23 = __builtin_shufflevector(distance, bearing, 4, 12, 5, 13, 6, 14, 7, 15);
    const NeighbourLanes ri01 = __builtin_shufflevector(relKey, wide, 0, 8, 1, 9, 2, 10, 3, 11);
    const NeighbourLanes ri23 = __builtin_shufflevector(relKey, wide, 4, 12, 5, 13, 6, 14, 7, 15);
    const NeighbourLanes entries[4] = {__builtin_shufflevector(db01, ri01, 0, 1, 8, 9, 2, 3, 10, 11),
                                       __builtin_shufflevector(db01, ri01, 4, 5, 12, 13, 6, 7, 14, 15),
                                       __builtin_shufflevector(db23, ri23, 0, 1, 8, 9, 2, 3, 10, 11),
                                       __builtin_shufflevector(db23, ri23, 4, 5, 12, 13, 6, 7, 14, 15)};
    static_assert(sizeof(MatchNeighbour) * kNeighbours == sizeof entries);
    std::memcpy(nb, entries, sizeof entries);
}
#endif

#if defined(__SSE2__)
// The eight slots into the lanes and the MatchNeighbour entries (distance,
// bearing, relative key, index and a spare byte of 0); index holds the
// record numbers on 16-bit lanes. Slots of distance 0 are unused: their
// lane distance is one no test accepts.
__attribute__((always_inline)) inline void storeNeighbours(__m128i distance, __m128i bearing, __m128i relKey, __m128i index, MatchMinutia &m)
{
    static_assert(sizeof(MatchNeighbour) == 8 && offsetof(MatchNeighbour, bearing) == 2 &&
                  offsetof(MatchNeighbour, relKey) == 4 && offsetof(MatchNeighbour, index) == 6);
    const __m128i unused = _mm_and_si128(_mm_cmpeq_epi16(distance, _mm_setzero_si128()), _mm_set1_epi16(20000));
    // Each register stored in its place (an array of registers copied out
    // goes through the stack with some compilers).
    _mm_store_si128(reinterpret_cast<__m128i *>(&m.laneDistance), _mm_or_si128(distance, unused));
    _mm_store_si128(reinterpret_cast<__m128i *>(&m.laneBearing), bearing);
    _mm_store_si128(reinterpret_cast<__m128i *>(&m.laneRelKey), relKey);
    const __m128i db01 = _mm_unpacklo_epi16(distance, bearing), db23 = _mm_unpackhi_epi16(distance, bearing);
    const __m128i ri01 = _mm_unpacklo_epi16(relKey, index), ri23 = _mm_unpackhi_epi16(relKey, index);
    static_assert(sizeof(MatchNeighbour) * kNeighbours == 4 * sizeof(__m128i));
    __m128i *entries = reinterpret_cast<__m128i *>(m.nb);
    _mm_storeu_si128(entries, _mm_unpacklo_epi32(db01, ri01));
    _mm_storeu_si128(entries + 1, _mm_unpackhi_epi32(db01, ri01));
    _mm_storeu_si128(entries + 2, _mm_unpacklo_epi32(db23, ri23));
    _mm_storeu_si128(entries + 3, _mm_unpackhi_epi32(db23, ri23));
}

// A 9-bit field of each 32-bit word, from bit `shift` on, folded onto
// 0..359, on 16-bit lanes.
template <int shift>
__attribute__((always_inline)) inline __m128i degreeLanes(__m128i w0, __m128i w1)
{
    const __m128i field = _mm_set1_epi32(0x1FF);
    const __m128i v = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(w0, shift), field),
                                      _mm_and_si128(_mm_srli_epi32(w1, shift), field));
    const __m128i full = _mm_set1_epi16(360);
    return _mm_sub_epi16(v, _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(359)), full));
}

__attribute__((always_inline)) inline bool readWholeNeighbourhood(const std::uint8_t *rec, int self, int n, MatchMinutia &m)
{
    const __m128i zero = _mm_setzero_si128();
    // n is at most 99 and self below it: signed 16-bit comparisons serve.
    const __m128i index = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(rec + 36)), zero);
    const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rec + 4));
    const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rec + 20));
    const __m128i tenBits = _mm_set1_epi32(0x3FF);
    const __m128i distance = _mm_packs_epi32(_mm_and_si128(w0, tenBits), _mm_and_si128(w1, tenBits));
    const __m128i unusable = _mm_or_si128(
        _mm_or_si128(_mm_cmpgt_epi16(index, _mm_set1_epi16(std::int16_t(n - 1))),
                     _mm_cmpeq_epi16(index, _mm_set1_epi16(std::int16_t(self)))),
        _mm_cmpeq_epi16(distance, zero));
    if (_mm_movemask_epi8(unusable) != 0)
        return false;
    storeNeighbours(distance, degreeLanes<10>(w0, w1), degreeLanes<19>(w0, w1), index, m);
    m.neighbourCount = kNeighbours;
    // Each slot against the one before it (the first against 0: every
    // distance here is at least 1).
    m.neighboursSorted = _mm_movemask_epi8(_mm_cmpgt_epi16(_mm_slli_si128(distance, 2), distance)) == 0;
    return true;
}
#else
// The eight neighbour entries of a record when every one is in use (the
// usual case), read side by side; false leaves m alone for the entry-by-
// entry reading, which also drops unusable entries.
bool readWholeNeighbourhood(const std::uint8_t *rec, int self, int n, MatchMinutia &m)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    IndexBytes index;
    std::memcpy(&index, rec + 36, sizeof index);
    // n is at most 99 and self below it: both fit the lanes.
    const IndexBytes unusable = (index >= std::uint8_t(n)) | (index == std::uint8_t(self));
    std::uint64_t unusableBits;
    std::memcpy(&unusableBits, &unusable, sizeof unusableBits);
    if (unusableBits != 0)
        return false;
    WordLanes w;
    std::memcpy(&w, rec + 4, sizeof w);
    const NeighbourLanes distance = __builtin_convertvector(w & 0x3FF, NeighbourLanes);
    if (anyLane(distance == 0))
        return false;
    NeighbourLanes bearing = __builtin_convertvector((w >> 10) & 0x1FF, NeighbourLanes);
    bearing = bearing >= 360 ? bearing - 360 : bearing;
    NeighbourLanes relKey = __builtin_convertvector((w >> 19) & 0x1FF, NeighbourLanes);
    relKey = relKey >= 360 ? relKey - 360 : relKey;
    m.laneDistance = distance;
    m.laneBearing = bearing;
    m.laneRelKey = relKey;
    packNeighbours(distance, bearing, relKey, index, m.nb);
    m.neighbourCount = kNeighbours;
    const NeighbourLanes before = __builtin_shufflevector(distance, distance, 0, 0, 1, 2, 3, 4, 5, 6);
    m.neighboursSorted = !anyLane(distance < before);
    return true;
#else
    (void)rec, (void)self, (void)n, (void)m;
    return false;
#endif
}
#endif

// Row and column of a record word into the working form, and the bounds
// of the records taken so far.
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
struct Bounds {
    // Row and column as the two low 16-bit lanes (both below 512).
    __m128i low = _mm_set1_epi16(0x7FFF), high = _mm_setzero_si128();
    void take(MatchMinutia &m, std::uint32_t w0)
    {
        static_assert(offsetof(MatchMinutia, col) == offsetof(MatchMinutia, row) + 2);
        const std::uint32_t place = ((w0 >> 9) & 0x1FFu) | ((w0 >> 2) & 0x1FF0000u);
        std::memcpy(&m.row, &place, sizeof place);
        const __m128i p = _mm_cvtsi32_si128(int(place));
        low = _mm_min_epi16(low, p);
        high = _mm_max_epi16(high, p);
    }
    void store(MatchTemplate &out, int n) const
    {
        if (n > 0) {
            out.rowMin = _mm_extract_epi16(low, 0), out.colMin = _mm_extract_epi16(low, 1);
            out.rowMax = _mm_extract_epi16(high, 0), out.colMax = _mm_extract_epi16(high, 1);
        } else {
            out.rowMin = out.rowMax = out.colMin = out.colMax = 0;
        }
    }
};
#else
struct Bounds {
    int rowMin = 1 << 30, rowMax = -1, colMin = 1 << 30, colMax = -1;
    void take(MatchMinutia &m, std::uint32_t w0)
    {
        m.row = std::int16_t((w0 >> 9) & 0x1FF);
        m.col = std::int16_t((w0 >> 18) & 0x1FF);
        rowMin = std::min<int>(rowMin, m.row);
        rowMax = std::max<int>(rowMax, m.row);
        colMin = std::min<int>(colMin, m.col);
        colMax = std::max<int>(colMax, m.col);
    }
    void store(MatchTemplate &out, int n) const
    {
        if (n > 0) {
            out.rowMin = rowMin, out.rowMax = rowMax, out.colMin = colMin, out.colMax = colMax;
        } else {
            out.rowMin = out.rowMax = out.colMin = out.colMax = 0;
        }
    }
};
#endif

// The key order of n records in ascending key 1..360 whose last `front`
// have key 360 (read as 0): the records turned round to begin with those.
void turnKeyOrder(MatchTemplate &out, int n, int front)
{
    const int tail = n - front;
    for (int at = 0; at < front; ++at) {
        out.sortedKeys[at] = 0;
        out.byKey[at] = std::uint8_t(tail + at);
    }
    for (int i = 0; i < tail; ++i) {
        out.sortedKeys[front + i] = out.m[i].key;
        out.byKey[front + i] = std::uint8_t(i);
    }
}

} // namespace

int templateCount9052(const std::uint8_t *t9052)
{
    return int(loadWord(t9052) >> 16);
}

std::uint32_t templateCount404(const std::uint8_t *t404)
{
    return loadWord(t404);
}

bool valid9052(const std::uint8_t *t9052)
{
    return templateCount9052(t9052) <= 99;
}

bool valid404(const std::uint8_t *t404)
{
    return templateCount404(t404) < 100;
}

namespace {

// The unpacking, with the orientation samples read or every one left as
// none (hasSamples false).
template <bool kReadSamples>
__attribute__((always_inline)) inline void loadTemplate9052Of(const std::uint8_t *t9052, MatchTemplate &out)
{
    const int n = std::min(templateCount9052(t9052), 99);
    out.count = n;
    Bounds bounds;
    bool anySamples = false;
    // Whether the keys, with 0 read as 360, never fall: records in
    // ascending key 1..360 as the builder writes them.
    int lastKey = 0;
    bool keysFall = false;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t *rec = t9052 + 4 + kRecordBytes * i;
        MatchMinutia &m = out.m[i];
        const std::uint32_t w0 = recordWord(rec);
        const std::int16_t key = degrees9(w0 & 0x1FF);
        m.key = key;
        const int keyUpTo360 = key == 0 ? 360 : key;
        keysFall |= keyUpTo360 < lastKey;
        lastKey = keyUpTo360;
        bounds.take(m, w0);
        if (!readWholeNeighbourhood(rec, i, n, m)) {
            int kept = 0;
            bool sorted = true;
            int last = -1;
            for (int u = 0; u < kNeighbours; ++u) {
                const std::uint32_t w = recordWord(rec + 4 + 4 * u);
                const int index = rec[36 + u];
                const int distance = int(w & 0x3FF);
                if (index >= n || index == i || distance == 0)
                    continue;
                MatchNeighbour &nb = m.nb[kept++];
                nb.distance = std::int16_t(distance);
                nb.bearing = degrees9((w >> 10) & 0x1FF);
                nb.relKey = degrees9((w >> 19) & 0x1FF);
                nb.index = std::uint8_t(index);
                sorted = sorted && distance >= last;
                last = distance;
            }
            m.neighbourCount = std::uint8_t(kept);
            for (int u = 0; u < kNeighbours; ++u) {
                const bool used = u < kept;
                m.laneDistance[u] = used ? m.nb[u].distance : std::int16_t(20000);
                m.laneBearing[u] = used ? m.nb[u].bearing : std::int16_t(0);
                m.laneRelKey[u] = used ? m.nb[u].relKey : std::int16_t(0);
            }
            m.neighboursSorted = sorted;
        }
        if constexpr (kReadSamples) {
            m.hasSamples = readBothSamples(rec + 44, m);
            anySamples |= m.hasSamples;
        } else {
            m.hasSamples = false;
            static_assert(offsetof(MatchMinutia, outer) == offsetof(MatchMinutia, inner) + kSamples);
            std::memset(m.inner, 255, 2 * kSamples);
        }
    }
    out.hasSamples = anySamples;
    // Records come in ascending key 1..360, so only the keys of 360 (read
    // as 0) are out of place, at the end: the key order is then the records
    // turned round to begin with them. An insertion sort puts any other
    // order right. (Keys that never fall with 0 read as 360, as checked
    // in the loop above, are those of 1..359 in ascending order followed
    // by those of 0.)
    int tail = n;
    while (tail > 0 && out.m[tail - 1].key == 0)
        --tail;
    const bool ascending = !keysFall;
    if (ascending)
        turnKeyOrder(out, n, n - tail);
    for (int i = 0; i < n && !ascending; ++i) {
        int j = i;
        const std::int16_t key = out.m[i].key;
        while (j > 0 && out.sortedKeys[j - 1] > key) {
            out.sortedKeys[j] = out.sortedKeys[j - 1];
            out.byKey[j] = out.byKey[j - 1];
            --j;
        }
        out.sortedKeys[j] = key;
        out.byKey[j] = std::uint8_t(i);
    }
    bounds.store(out, n);
}

} // namespace

// Compiled twice, chosen when the library loads: for processors with
// 256-bit lanes the same 128-bit code takes the three-operand encoding,
// which spares the register copies of the two-operand one (about a tenth
// of the instructions here).
__attribute__((target_clones("avx2", "default"))) void loadTemplate9052(const std::uint8_t *t9052, MatchTemplate &out)
{
    loadTemplate9052Of<true>(t9052, out);
}

__attribute__((target_clones("avx2", "default"))) void loadTemplate9052WithoutSamples(const std::uint8_t *t9052,
                                                                                      MatchTemplate &out)
{
    loadTemplate9052Of<false>(t9052, out);
}

// Compiled twice, as the unpacking above.
__attribute__((target_clones("avx2", "default"))) void loadTemplate404(const std::uint8_t *t404, MatchTemplate &out)
{
    // Only the row, column and direction fields are meaningful; whatever
    // the upper bits hold is not carried into the working form.
    const std::uint32_t stored = loadWord(t404);
    const int n = stored < 100 ? int(stored) : 0;
    std::uint32_t words[kMaxRecords];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(words, t404 + 4, sizeof(std::uint32_t) * std::size_t(n));
    for (int i = 0; i < n; ++i)
        words[i] &= 0x07FFFFFFu;
#else
    for (int i = 0; i < n; ++i)
        words[i] = loadWord(t404 + 4 + 4 * i) & 0x07FFFFFFu;
#endif
    // The records as the 9052-byte builder would write them, taken into the
    // working form directly: the same form as unpacking the converted
    // template, without writing and reading its bytes.
    TemplateLayout layout; // fields filled as used
    out.hasSamples = false;
    if (!layOutTemplate(words, n, layout)) {
        out.count = 0;
        out.rowMin = out.rowMax = out.colMin = out.colMax = 0;
        return;
    }
    // At most 99 records (a valid compact template), so every neighbour
    // index is in range and the extents are the records'.
    const int count = layout.count;
    out.count = count;
    out.rowMin = layout.minRow, out.rowMax = layout.maxRow;
    out.colMin = layout.minColumn, out.colMax = layout.maxColumn;
    // Row, column, key (1..360; those of 360 are read as 0 below),
    // neighbour count and the mark of no samples (the spare byte, 0) come
    // as the layout holds them.
    static_assert(sizeof(LayoutRecord) == 8 && offsetof(LayoutRecord, column) == 2 &&
                  offsetof(LayoutRecord, key) == 4 && offsetof(LayoutRecord, neighbourCount) == 6 &&
                  offsetof(LayoutRecord, spare) == 7);
    static_assert(offsetof(MatchMinutia, col) == offsetof(MatchMinutia, row) + 2 &&
                  offsetof(MatchMinutia, key) == offsetof(MatchMinutia, row) + 4 &&
                  offsetof(MatchMinutia, neighbourCount) == offsetof(MatchMinutia, row) + 6 &&
                  offsetof(MatchMinutia, hasSamples) == offsetof(MatchMinutia, row) + 7);
    for (int i = 0; i < count; ++i) {
        MatchMinutia &m = out.m[i];
        std::memcpy(&m.row, &layout.record[i], sizeof(LayoutRecord));
#if !defined(__SSE2__) && !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        const int kept = m.neighbourCount;
#endif
#if defined(__SSE2__)
        storeNeighbours(_mm_load_si128(reinterpret_cast<const __m128i *>(layout.distance[i])),
                        _mm_load_si128(reinterpret_cast<const __m128i *>(layout.bearing[i])),
                        _mm_load_si128(reinterpret_cast<const __m128i *>(layout.relativeKey[i])),
                        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(layout.index[i])),
                                          _mm_setzero_si128()),
                        m);
#else
        const NeighbourLanes unusedDistance = NeighbourLanes{} + 20000;
        NeighbourLanes distance, bearing, relKey;
        std::memcpy(&distance, layout.distance[i], sizeof distance);
        std::memcpy(&bearing, layout.bearing[i], sizeof bearing);
        std::memcpy(&relKey, layout.relativeKey[i], sizeof relKey);
        // Layout distances are at least 1; a slot of 0 is unused.
        m.laneDistance = distance == 0 ? unusedDistance : distance;
        m.laneBearing = bearing;
        m.laneRelKey = relKey;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        IndexBytes index;
        std::memcpy(&index, layout.index[i], sizeof index);
        packNeighbours(distance, bearing, relKey, index, m.nb);
#else
        for (int u = 0; u < kept; ++u) {
            MatchNeighbour &nb = m.nb[u];
            nb.distance = layout.distance[i][u];
            nb.bearing = layout.bearing[i][u];
            nb.relKey = layout.relativeKey[i][u];
            nb.index = layout.index[i][u];
        }
#endif
#endif
        m.neighboursSorted = true; // nearest first
        static_assert(offsetof(MatchMinutia, outer) == offsetof(MatchMinutia, inner) + kSamples);
        std::memset(m.inner, 255, 2 * kSamples);
    }
    // Records are in ascending key 1..360, so those of key 360 (read as 0)
    // are the last ones: the key order is the records turned round to
    // begin with them.
    int front = 0;
    while (front < count && out.m[count - 1 - front].key == 360)
        out.m[count - 1 - front++].key = 0;
    turnKeyOrder(out, count, front);
}

} // namespace pelorin
