// The working form of a 9052-byte template whose neighbour entries were
// damaged: each unusable entry is dropped on its own, the others keep their
// order, and out-of-range angles are folded onto the circle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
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
    const std::uint8_t *rec = t.data() + 4 + kRecordBytes * record;
    std::vector<Entry> kept;
    for (int s = 0; s < kNeighbours; ++s) {
        const std::uint32_t w = loadWord(rec + 4 + 4 * s);
        const int index = rec[36 + s];
        const int distance = int(w & 0x3FF);
        if (index >= count || index == record || distance == 0)
            continue;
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
             const int other = (slot + 3) % kNeighbours;
             for (int b = 0; b < 4; ++b)
                 std::swap(rec[4 + 4 * slot + b], rec[4 + 4 * other + b]);
             std::swap(rec[36 + slot], rec[36 + other]);
         }},
    };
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
            const std::vector<Entry> expected = usableEntries(t, i, count);
            const MatchMinutia &m = form->m[i];
            ASSERT_EQ(m.neighbourCount, int(expected.size())) << i;
            bool sorted = true;
            for (int u = 0; u < kNeighbours; ++u) {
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
                sorted = sorted && (u == 0 || e.distance >= expected[std::size_t(u - 1)].distance);
            }
            EXPECT_EQ(m.neighboursSorted, sorted) << i;
        }
    }
}
