// The working form of a 9052-byte template whose neighbour entries were
// damaged: each unusable entry is dropped on its own, the others keep their
// order, and out-of-range angles are folded onto the circle. Records out of
// key order and sample bytes of every kind are read as they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <memory>
#include <tuple>
#include <vector>

#include "match/match_template.h"
#include "test_support.h"

using namespace pelorin;
using test::Bytes;

namespace {

struct Entry {
    int distance, bearing, relKey, index;
};

// The usable entries of a record as its bytes hold them, read one by one.
std::vector<Entry> usableEntries(const Bytes &t, int record, int count)
{
    // Records start after the 4-byte header, each kRecordBytes long; the neighbour words follow
    // the record's first word, and the neighbour indices start at byte 36.
    const std::uint8_t *rec = t.data() + 4 + kRecordBytes * record;
    std::vector<Entry> kept;
    for (int s = 0; s < kNeighbours; ++s) {
        // Each word packs the distance in bits 0..9, the bearing in bits 10..18 and the relative
        // key in bits 19..27.
        const std::uint32_t w = loadWord(rec + 4 + 4 * s);
        const int index = rec[36 + s];
        const int distance = int(w & 0x3FF);
        // An entry is dropped when its index names no record of the template, names the record
        // itself, or its distance is zero; the survivors keep slot order, and the loader must keep
        // that order too.
        if (index >= count || index == record || distance == 0)
            continue;
        // The 9-bit angles are reduced mod 360, so the damaged case that stores bearing 400 and
        // key 511 expects 40 and 151.
        kept.push_back({distance, int((w >> 10) & 0x1FF) % 360, int((w >> 19) & 0x1FF) % 360, index});
    }
    return kept;
}

} // namespace

TEST(WorkingForm9052, DamagedNeighbourEntriesAreDroppedOneByOne)
{
    struct Case {
        const char *name;
        std::function<void(std::uint8_t *rec, int record, int slot, int count)> damage;
    };
    // Only the masked bits of the slot's word are replaced, so the entry's other fields keep the
    // values the builder wrote.
    auto setWord = [](std::uint8_t *rec, int slot, std::uint32_t mask, std::uint32_t value) {
        storeWord(rec + 4 + 4 * slot, (loadWord(rec + 4 + 4 * slot) & ~mask) | value);
    };
    const Case cases[] = {
        {"index beyond the template", [](std::uint8_t *rec, int, int slot, int count) { rec[36 + slot] = std::uint8_t(count); }},
        {"index 0xFF", [](std::uint8_t *rec, int, int slot, int) { rec[36 + slot] = 0xFF; }},
        {"the record itself", [](std::uint8_t *rec, int record, int slot, int) { rec[36 + slot] = std::uint8_t(record); }},
        {"distance 0", [&](std::uint8_t *rec, int, int slot, int) { setWord(rec, slot, 0x3FF, 0); }},
        {"bearing and key beyond 359",
         [&](std::uint8_t *rec, int, int slot, int) { setWord(rec, slot, 0x1FFu << 10 | 0x1FFu << 19, 400u << 10 | 511u << 19); }},
        {"out of order", [](std::uint8_t *rec, int, int slot, int) {
             // Word and index bytes move together to the slot three on, so the whole entry stays
             // intact: nothing is dropped, but the distances may no longer rise from slot to slot.
             const int other = (slot + 3) % kNeighbours;
             for (int b = 0; b < 4; ++b)
                 std::swap(rec[4 + 4 * slot + b], rec[4 + 4 * other + b]);
             std::swap(rec[36 + slot], rec[36 + other]);
         }},
    };
    // A fixed seed keeps the finger, and so every expected entry, the same on each run.
    std::mt19937 rng(11);
    const int count = 40;
    const Bytes clean = test::template9052(test::randomFinger(rng, count));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes t = clean;
        // Every other record damaged, in a different slot each time.
        for (int i = 0; i < count; i += 2)
            c.damage(t.data() + 4 + kRecordBytes * i, i, (i / 2) % kNeighbours, count);
        auto form = std::make_unique<MatchTemplate>();
        loadTemplate9052(t.data(), *form);
        ASSERT_EQ(form->count, count);
        for (int i = 0; i < count; ++i) {
            // The expectation is read from the damaged bytes themselves, so no case needs a
            // hand-written answer.
            const std::vector<Entry> expected = usableEntries(t, i, count);
            const MatchMinutia &m = form->m[i];
            ASSERT_EQ(m.neighbourCount, int(expected.size())) << i;
            bool sorted = true;
            for (int u = 0; u < kNeighbours; ++u) {
                // Past the kept entries only the distance lane is checked, for 20000; the bearing
                // and key lanes there are not compared.
                if (u >= int(expected.size())) {
                    EXPECT_EQ(m.laneDistance[u], 20000) << i << ' ' << u;
                    continue;
                }
                const Entry &e = expected[std::size_t(u)];
                EXPECT_EQ(m.nb[u].distance, e.distance) << i << ' ' << u;
                EXPECT_EQ(m.nb[u].bearing, e.bearing) << i << ' ' << u;
                EXPECT_EQ(m.nb[u].relKey, e.relKey) << i << ' ' << u;
                EXPECT_EQ(m.nb[u].index, e.index) << i << ' ' << u;
                EXPECT_EQ(m.laneDistance[u], e.distance) << i << ' ' << u;
                EXPECT_EQ(m.laneBearing[u], e.bearing) << i << ' ' << u;
                EXPECT_EQ(m.laneRelKey[u], e.relKey) << i << ' ' << u;
                // Equal distances still count as sorted; the flag turns false only where a kept
                // distance is smaller than the one before it.
                sorted = sorted && (u == 0 || e.distance >= expected[std::size_t(u - 1)].distance);
            }
            EXPECT_EQ(m.neighboursSorted, sorted) << i;
        }
    }
}

// The key order lists records by key (0..359) with equal keys in record
// order, whatever order the records come in; sample bytes read back onto
// the half circle, 255 where there is none. Unpacked without its samples
// (for the compact comparisons), a template gives the same form but for
// them: every sample none, and no record or template with samples.
TEST(WorkingForm9052, KeyOrderAndSamplesOfAnyRecordOrder)
{
    struct Case {
        const char *name;
        std::function<int(int record, int count)> key; // stored key field (9 bits)
    };
    const Case cases[] = {
        {"ascending, key 360 last", [](int r, int n) { return r >= n - 3 ? 360 : 1 + r * 8; }},
        {"key 0 first and key 360 last", [](int r, int n) { return r < 2 ? 0 : r >= n - 2 ? 360 : r * 8; }},
        {"only keys of 360", [](int, int) { return 360; }},
        {"descending", [](int r, int n) { return 1 + (n - r) * 8; }},
        {"keys beyond 360 among ascending ones", [](int r, int) { return r % 7 == 3 ? 400 + r : 1 + r * 8; }},
        {"a key 360 in the middle", [](int r, int n) { return r == n / 2 ? 360 : 1 + r * 8; }},
    };
    // These bytes sit at the edges of the mapping below: 0 (no sample), 1 and 180 at the ends of
    // the half circle, and 181, 200 and 255 past it.
    const std::uint8_t sampleBytes[] = {0, 1, 2, 90, 179, 180, 181, 200, 255};
    // This is the expected reading of a sample byte. 0 means none (255), and 1..180 give 0..179.
    // Larger bytes first lose 76, so 181 reads 104, 200 reads 123 and 255 reads 178.
    auto sampleOrientation = [](int s) {
        if (s == 0)
            return 255;
        int rel = s - 1;
        if (rel >= 180)
            rel -= 76;
        return rel % 180;
    };
    std::mt19937 rng(5);
    const int count = 40;
    const Bytes clean = test::template9052(test::randomFinger(rng, count));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes t = clean;
        std::vector<int> keys(count);
        for (int i = 0; i < count; ++i) {
            std::uint8_t *rec = t.data() + 4 + kRecordBytes * i;
            // Only the low 9 bits of the record's first word, the key field, are replaced; the
            // rest of the word stays as the builder wrote it.
            storeWord(rec, (loadWord(rec) & ~0x1FFu) | std::uint32_t(c.key(i, count)));
            // Keys fold onto the circle: 360 reads as 0, and in the "beyond 360" case record 3
            // stores 403 and reads 43.
            keys[std::size_t(i)] = c.key(i, count) % 360;
            // Samples of every kind of byte or of the half circle only
            // (1..180, some missing) in each set, or none, in every pairing.
            for (int s = 0; s < kSamplesPerSet; ++s) {
                // any and anyOuter step through sampleBytes at different rates, so a record's
                // inner and outer sets pair different bytes.
                const std::uint8_t any = sampleBytes[std::size_t(i + s) % std::size(sampleBytes)];
                const std::uint8_t anyOuter = sampleBytes[std::size_t(i + 2 * s) % std::size(sampleBytes)];
                const std::uint8_t plain = s == 5 ? 0 : std::uint8_t(1 + (i * 7 + s * 11) % 180);
                // Record i takes pairing i % 5, so each record with i % 5 == 4 has no samples at
                // all and must report hasSamples false.
                const std::uint8_t sets[5][2] = {{any, anyOuter}, {plain, anyOuter}, {any, 0}, {0, plain}, {0, 0}};
                rec[44 + s] = sets[i % 5][0];
                rec[60 + s] = sets[i % 5][1];
            }
        }
        std::vector<int> order(count);
        std::iota(order.begin(), order.end(), 0);
        // The expected key order is the record indices stably sorted by folded key, so equal keys,
        // as in "only keys of 360", keep record order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
        auto form = std::make_unique<MatchTemplate>();
        loadTemplate9052(t.data(), *form);
        ASSERT_EQ(form->count, count);
        // Some records carry samples, so the template as a whole must report them.
        EXPECT_TRUE(form->hasSamples);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(form->m[i].key, keys[std::size_t(i)]) << i;
            EXPECT_EQ(form->byKey[i], order[std::size_t(i)]) << i;
            EXPECT_EQ(form->sortedKeys[i], keys[std::size_t(order[std::size_t(i)])]) << i;
            const std::uint8_t *rec = t.data() + 4 + kRecordBytes * i;
            bool present = false;
            for (int s = 0; s < kSamplesPerSet; ++s) {
                EXPECT_EQ(form->m[i].inner[s], sampleOrientation(rec[44 + s])) << i << ' ' << s;
                EXPECT_EQ(form->m[i].outer[s], sampleOrientation(rec[60 + s])) << i << ' ' << s;
                // A record has samples when any byte of either set is nonzero, including one that
                // reads past the half circle.
                present = present || rec[44 + s] != 0 || rec[60 + s] != 0;
            }
            EXPECT_EQ(form->m[i].hasSamples, present) << i;
        }
        auto lean = std::make_unique<MatchTemplate>();
        // The lean load reads the same damaged bytes, so every field but the samples must equal
        // the full load.
        loadTemplate9052WithoutSamples(t.data(), *lean);
        ASSERT_EQ(lean->count, count);
        EXPECT_FALSE(lean->hasSamples);
        EXPECT_EQ(std::make_tuple(lean->rowMin, lean->rowMax, lean->colMin, lean->colMax),
                  std::make_tuple(form->rowMin, form->rowMax, form->colMin, form->colMax));
        for (int i = 0; i < count; ++i) {
            const MatchMinutia &a = lean->m[i], &b = form->m[i];
            EXPECT_EQ(lean->byKey[i], form->byKey[i]) << i;
            EXPECT_EQ(lean->sortedKeys[i], form->sortedKeys[i]) << i;
            EXPECT_EQ(std::make_tuple(a.row, a.col, a.key, a.neighbourCount, a.neighboursSorted),
                      std::make_tuple(b.row, b.col, b.key, b.neighbourCount, b.neighboursSorted)) << i;
            for (int u = 0; u < kNeighbours; ++u) {
                EXPECT_EQ(std::make_tuple(a.laneDistance[u], a.laneBearing[u], a.laneRelKey[u]),
                          std::make_tuple(b.laneDistance[u], b.laneBearing[u], b.laneRelKey[u])) << i << ' ' << u;
                // Entries from neighbourCount on are not compared through nb, only through their
                // lanes.
                if (u < b.neighbourCount)
                    EXPECT_EQ(std::make_tuple(a.nb[u].distance, a.nb[u].bearing, a.nb[u].relKey, a.nb[u].index),
                              std::make_tuple(b.nb[u].distance, b.nb[u].bearing, b.nb[u].relKey, b.nb[u].index))
                        << i << ' ' << u;
            }
            EXPECT_FALSE(a.hasSamples) << i;
            for (int s = 0; s < kSamplesPerSet; ++s)
                EXPECT_EQ(std::make_tuple(a.inner[s], a.outer[s]), std::make_tuple(255, 255)) << i << ' ' << s;
        }
    }
}
