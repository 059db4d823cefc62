#include "match/match_template.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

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

// A 9-bit field folded onto 0..359.
inline std::int16_t degrees9(std::uint32_t v)
{
    return std::int16_t(v >= 360 ? v - 360 : v);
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

void loadTemplate9052(const std::uint8_t *t9052, MatchTemplate &out)
{
    const int n = std::min(templateCount9052(t9052), 99);
    out.count = n;
    out.hasSamples = false;
    int rowMin = 1 << 30, rowMax = -1, colMin = 1 << 30, colMax = -1;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t *rec = t9052 + 4 + kRecordBytes * i;
        MatchMinutia &m = out.m[i];
        const std::uint32_t w0 = loadWord(rec);
        m.key = degrees9(w0 & 0x1FF);
        m.row = std::int16_t((w0 >> 9) & 0x1FF);
        m.col = std::int16_t((w0 >> 18) & 0x1FF);
        rowMin = std::min<int>(rowMin, m.row);
        rowMax = std::max<int>(rowMax, m.row);
        colMin = std::min<int>(colMin, m.col);
        colMax = std::max<int>(colMax, m.col);
        int kept = 0;
        bool sorted = true;
        int last = -1;
        for (int u = 0; u < kNeighbours; ++u) {
            const std::uint32_t w = loadWord(rec + 4 + 4 * u);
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
        const bool innerPresent = readSamples(rec + 44, m.inner);
        const bool outerPresent = readSamples(rec + 60, m.outer);
        m.hasSamples = innerPresent || outerPresent;
        out.hasSamples = out.hasSamples || m.hasSamples;
    }
    // Records come in ascending key 1..360, so only the keys of 360 (read
    // as 0) are out of place; an insertion sort puts any order right.
    for (int i = 0; i < n; ++i) {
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
    if (n > 0) {
        out.rowMin = rowMin, out.rowMax = rowMax, out.colMin = colMin, out.colMax = colMax;
    } else {
        out.rowMin = out.rowMax = out.colMin = out.colMax = 0;
    }
}

void loadTemplate404(const std::uint8_t *t404, MatchTemplate &out)
{
    const CompactTemplate c = readCompact(t404);
    std::uint32_t words[kMaxRecords];
    const int n = c.used();
    // Only the row, column and direction fields are meaningful; whatever
    // the upper bits hold is not carried into the working form.
    for (int i = 0; i < n; ++i)
        words[i] = c.words[i] & 0x07FFFFFFu;
    // The records as the 9052-byte builder would write them, taken into the
    // working form directly: the same form as unpacking the converted
    // template, without writing and reading its bytes.
    std::unique_ptr<TemplateLayout> layout(new TemplateLayout); // records filled as used
    out.hasSamples = false;
    if (!layOutTemplate(words, n, *layout)) {
        out.count = 0;
        out.rowMin = out.rowMax = out.colMin = out.colMax = 0;
        return;
    }
    // As in unpacking: at most 99 records, neighbours beyond them dropped.
    const int count = std::min(layout->count, 99);
    out.count = count;
    for (int i = 0; i < count; ++i) {
        const TemplateLayout::Record &r = layout->records[i];
        MatchMinutia &m = out.m[i];
        m.key = degrees9(std::uint32_t(r.key));
        m.row = std::int16_t(r.row);
        m.col = std::int16_t(r.column);
        int kept = 0;
        int last = -1;
        bool sorted = true;
        for (int u = 0; u < r.neighbourCount; ++u) {
            const TemplateLayout::Neighbour &src = r.neighbours[u];
            if (src.index >= count)
                continue;
            MatchNeighbour &nb = m.nb[kept++];
            nb.distance = std::int16_t(src.distance);
            nb.bearing = degrees9(std::uint32_t(src.bearing));
            nb.relKey = degrees9(std::uint32_t(src.relativeKey));
            nb.index = std::uint8_t(src.index);
            sorted = sorted && src.distance >= last;
            last = src.distance;
        }
        m.neighbourCount = std::uint8_t(kept);
        for (int u = 0; u < kNeighbours; ++u) {
            const bool used = u < kept;
            m.laneDistance[u] = used ? m.nb[u].distance : std::int16_t(20000);
            m.laneBearing[u] = used ? m.nb[u].bearing : std::int16_t(0);
            m.laneRelKey[u] = used ? m.nb[u].relKey : std::int16_t(0);
        }
        m.neighboursSorted = sorted;
        std::memset(m.inner, 255, kSamples);
        std::memset(m.outer, 255, kSamples);
        m.hasSamples = false;
    }
    // Records are in ascending key 1..360; keys of 360 read as 0 move to
    // the front of the key order.
    int front = 0;
    for (int i = 0; i < count; ++i)
        front += out.m[i].key == 0;
    int zero = 0, rest = front;
    for (int i = 0; i < count; ++i) {
        const int at = out.m[i].key == 0 ? zero++ : rest++;
        out.sortedKeys[at] = out.m[i].key;
        out.byKey[at] = std::uint8_t(i);
    }
    if (count == layout->count) {
        out.rowMin = layout->minRow, out.rowMax = layout->maxRow;
        out.colMin = layout->minColumn, out.colMax = layout->maxColumn;
    } else {
        out.rowMin = out.colMin = 1 << 30;
        out.rowMax = out.colMax = -1;
        for (int i = 0; i < count; ++i) {
            out.rowMin = std::min<int>(out.rowMin, out.m[i].row), out.rowMax = std::max<int>(out.rowMax, out.m[i].row);
            out.colMin = std::min<int>(out.colMin, out.m[i].col), out.colMax = std::max<int>(out.colMax, out.m[i].col);
        }
    }
}

} // namespace pelorin
