#include "extract/template.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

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
    const int direction = int((word >> 18) & 0x1FF) % 360;
    return 360 - direction; // 1..360
}

int isqrtFloor(int v)
{
    int r = int(std::sqrt(double(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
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

int bearingOf(int dy, int dx)
{
    int steps = 0;
    if (dy != 0 || dx != 0) {
        const double a = std::atan2(double(dy), double(dx)) * (256.0 / std::numbers::pi);
        steps = int(std::lround(a)) & 511;
    }
    return steps * 180 / 255;
}

// Bearings of the offsets within kNearBearing pixels on either axis, where
// nearly every neighbour lies, computed once by the same arithmetic.
constexpr int kNearBearing = 64;
struct BearingTable {
    std::array<std::int16_t, (2 * kNearBearing + 1) * (2 * kNearBearing + 1)> degrees{};
    BearingTable()
    {
        for (int dy = -kNearBearing; dy <= kNearBearing; ++dy)
            for (int dx = -kNearBearing; dx <= kNearBearing; ++dx)
                degrees[std::size_t((dy + kNearBearing) * (2 * kNearBearing + 1) + dx + kNearBearing)] =
                    std::int16_t(bearingOf(dy, dx));
    }
};

} // namespace

int bearingDegrees(int row0, int col0, int row1, int col1)
{
    static const BearingTable table;
    const int dy = row0 - row1;
    const int dx = col0 - col1;
    if (dy < -kNearBearing || dy > kNearBearing || dx < -kNearBearing || dx > kNearBearing)
        return bearingOf(dy, dx);
    return table.degrees[std::size_t((dy + kNearBearing) * (2 * kNearBearing + 1) + dx + kNearBearing)];
}

bool layOutTemplate(const std::uint32_t *words, int count, TemplateLayout &out)
{
    out.count = 0;
    if (count < kMinRecords || count > kMaxRecords)
        return false;
    const int n = count;
    out.count = n;

    // Records sorted by key; an insertion sort is stable (equal keys keep
    // their input order) and quick for at most 100 records.
    std::array<int, kMaxRecords> order;
    std::array<int, kMaxRecords> orderKey;
    for (int i = 0; i < n; ++i) {
        const int key = keyOf(words[i]);
        int j = i;
        while (j > 0 && orderKey[std::size_t(j - 1)] > key) {
            order[std::size_t(j)] = order[std::size_t(j - 1)];
            orderKey[std::size_t(j)] = orderKey[std::size_t(j - 1)];
            --j;
        }
        order[std::size_t(j)] = i;
        orderKey[std::size_t(j)] = key;
    }

    TemplateLayout::Record *item = out.records;
    out.minRow = 0x7FFF, out.maxRow = 0, out.minColumn = 0x7FFF, out.maxColumn = 0;
    for (int r = 0; r < n; ++r) {
        const std::uint32_t w = words[order[std::size_t(r)]];
        const Minutia m = unpackMinutia(w);
        item[r].key = keyOf(w);
        item[r].row = m.row;
        item[r].column = m.column;
        out.minRow = std::min(out.minRow, m.row);
        out.maxRow = std::max(out.maxRow, m.row);
        out.minColumn = std::min(out.minColumn, m.column);
        out.maxColumn = std::max(out.maxColumn, m.column);
    }

    // Records in row order, for the neighbour search.
    std::array<int, kMaxRecords> byRow, rowRank;
    for (int i = 0; i < n; ++i) {
        int j = i;
        while (j > 0 && item[byRow[std::size_t(j - 1)]].row > item[i].row) {
            byRow[std::size_t(j)] = byRow[std::size_t(j - 1)];
            --j;
        }
        byRow[std::size_t(j)] = i;
    }
    for (int i = 0; i < n; ++i)
        rowRank[std::size_t(byRow[std::size_t(i)])] = i;

    for (int r = 0; r < n; ++r) {
        TemplateLayout::Record &me = item[r];

        // The eight nearest other minutiae, by distance (whole pixels) then
        // by record order; minutiae at distance 0 (same position) are not
        // neighbours. The records are visited outwards in row order from
        // this one, keeping the eight smallest squared distances; with f the
        // whole distance of the eighth, only minutiae nearer than f + 1
        // pixels can be among the eight, so the walk stops at rows that far
        // away and only those minutiae need a square root.
        std::array<int, kNeighbours> best; // smallest squared distances, ascending
        int kept = 0;
        int bound = 1 << 30;               // squared distances from here cannot be neighbours
        std::array<int, kMaxRecords> close;
        int closeCount = 0;
        auto visit = [&](int j) {
            const int dy = me.row - item[j].row;
            const int dx = me.column - item[j].column;
            const int d2 = dy * dy + dx * dx;
            if (j == r || d2 == 0 || d2 >= bound)
                return;
            close[std::size_t(closeCount++)] = j;
            if (kept == kNeighbours && d2 >= best[kNeighbours - 1])
                return;
            int at = std::min(kept, kNeighbours - 1);
            while (at > 0 && best[std::size_t(at - 1)] > d2) {
                best[std::size_t(at)] = best[std::size_t(at - 1)];
                --at;
            }
            best[std::size_t(at)] = d2;
            kept = std::min(kept + 1, kNeighbours);
            if (kept == kNeighbours) {
                const int f = isqrtFloor(best[kNeighbours - 1]) + 1;
                bound = f * f;
            }
        };
        const int at = rowRank[std::size_t(r)];
        for (int up = at - 1, down = at + 1; up >= 0 || down < n;) {
            bool moved = false;
            if (up >= 0) {
                const int j = byRow[std::size_t(up)];
                const int dy = me.row - item[j].row;
                if (dy * dy < bound) {
                    visit(j);
                    --up;
                    moved = true;
                } else {
                    up = -1;
                }
            }
            if (down < n) {
                const int j = byRow[std::size_t(down)];
                const int dy = item[j].row - me.row;
                if (dy * dy < bound) {
                    visit(j);
                    ++down;
                    moved = true;
                } else {
                    down = n;
                }
            }
            if (!moved)
                break;
        }
        // The candidates by whole distance, then record order (an insertion
        // sort: there are rarely more than a dozen).
        std::array<std::pair<int, int>, kMaxRecords> near;
        int found = 0;
        for (int c = 0; c < closeCount; ++c) {
            const int j = close[std::size_t(c)];
            const int dy = me.row - item[j].row;
            const int dx = me.column - item[j].column;
            const int d2 = dy * dy + dx * dx;
            if (d2 >= bound)
                continue;
            const std::pair<int, int> e{isqrtFloor(d2), j};
            int slot = found++;
            while (slot > 0 && e < near[std::size_t(slot - 1)]) {
                near[std::size_t(slot)] = near[std::size_t(slot - 1)];
                --slot;
            }
            near[std::size_t(slot)] = e;
        }
        me.neighbourCount = std::min(found, kNeighbours);
        for (int s = 0; s < me.neighbourCount; ++s) {
            const auto [d, j] = near[std::size_t(s)];
            const TemplateLayout::Record &nb = item[j];
            int bearing = bearingDegrees(me.row, me.column, nb.row, nb.column) - me.key;
            if (bearing < -360)
                bearing += 720;
            else if (bearing < 0)
                bearing += 360;
            int relative = nb.key - me.key;
            if (relative < 0)
                relative += 360;
            me.neighbours[s] = {std::min(d, 1023), bearing & 0x1FF, relative & 0x1FF, j};
        }
    }
    return true;
}

void buildTemplate(const std::uint32_t *words, int count, const DegreeMap *degrees,
                   std::uint8_t *out)
{
    std::memset(out, 0, kTemplateSize);
    // The layout is large; keep it off the stack.
    std::unique_ptr<TemplateLayout> layout(new TemplateLayout); // records filled as used
    if (!layOutTemplate(words, count, *layout))
        return;
    const int n = layout->count;
    const TemplateLayout::Record *item = layout->records;

    storeWord(out, templateHeader(n));
    const int indexOffset = 4 + kRecordBytes * n;
    storeWord(out + indexOffset + 4 * kIndexEntries,
              (std::uint32_t(layout->minRow) << 16) | std::uint32_t(layout->maxRow));
    storeWord(out + indexOffset + 4 * kIndexEntries + 4,
              (std::uint32_t(layout->minColumn) << 16) | std::uint32_t(layout->maxColumn));

    for (int r = 0; r < n; ++r) {
        const TemplateLayout::Record &me = item[r];
        std::uint8_t *rec = out + 4 + kRecordBytes * r;
        storeWord(rec, (std::uint32_t(me.column) << 18) | (std::uint32_t(me.row) << 9) |
                           std::uint32_t(me.key));
        for (int s = 0; s < kNeighbours; ++s) {
            if (s >= me.neighbourCount) {
                rec[36 + s] = 0xFF;
                continue;
            }
            const TemplateLayout::Neighbour &nb = me.neighbours[s];
            storeWord(rec + 4 + 4 * s, std::uint32_t(nb.distance) | (std::uint32_t(nb.bearing) << 10) |
                                           (std::uint32_t(nb.relativeKey) << 19));
            rec[36 + s] = std::uint8_t(nb.index);
        }

        if (degrees) {
            const int k = me.key % 360;
            const SampleOffset *in = innerSampleOffsets(k);
            const SampleOffset *outer = outerSampleOffsets(k);
            for (int m = 0; m < kSamplesPerSet; ++m) {
                rec[44 + m] = sampleAt(*degrees, me.row + in[m].row, me.column + in[m].column, me.key);
                rec[60 + m] =
                    sampleAt(*degrees, me.row + outer[m].row, me.column + outer[m].column, me.key);
            }
        }
    }

    // Direction index: slot k lists the records of key k as [low, high):
    // bits 0-15 the zero-based first record with key >= k, bits 16-31 the
    // one-based last record with key <= k. Slot 0 stands for key 360.
    // Keys ascend through the records, so one pass serves every slot.
    int lo = 0;
    for (int k = 1; k <= kIndexEntries; ++k) {
        const int key = k; // slot 0 is written last, for key 360
        while (lo < n && item[lo].key < key)
            ++lo;
        int hi = lo;
        while (hi < n && item[hi].key == key)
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
