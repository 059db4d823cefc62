// Comparison entries on arbitrary template bytes: the first bytes choose the
// entry and the level, the rest fill two templates (short input is padded
// with zeros, so counts of every size are reached). A compact template's
// working form, built directly, must also equal the unpacked form of its
// 9052-byte conversion.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <memory>

#include "biopelorin.h"
#include "extract/template.h"
#include "match/match_template.h"

namespace {

void checkCompactWorkingForm(const std::uint8_t *t404)
{
    using namespace pelorin;
    if (!valid404(t404))
        return;
    const CompactTemplate c = readCompact(t404);
    std::uint32_t words[kMaxRecords];
    for (int i = 0; i < c.used(); ++i)
        words[i] = c.words[i] & 0x07FFFFFFu;
    std::vector<std::uint8_t> t9052(kTemplateSize);
    buildTemplate(words, c.used(), nullptr, t9052.data());
    auto direct = std::make_unique<MatchTemplate>();
    auto unpacked = std::make_unique<MatchTemplate>();
    loadTemplate404(t404, *direct);
    loadTemplate9052(t9052.data(), *unpacked);
    bool same = direct->count == unpacked->count && direct->rowMin == unpacked->rowMin &&
                direct->rowMax == unpacked->rowMax && direct->colMin == unpacked->colMin &&
                direct->colMax == unpacked->colMax && direct->hasSamples == unpacked->hasSamples;
    for (int i = 0; same && i < direct->count; ++i) {
        const MatchMinutia &x = direct->m[i], &y = unpacked->m[i];
        same = x.key == y.key && x.row == y.row && x.col == y.col && x.neighbourCount == y.neighbourCount &&
               x.neighboursSorted == y.neighboursSorted && direct->byKey[i] == unpacked->byKey[i] &&
               direct->sortedKeys[i] == unpacked->sortedKeys[i] &&
               std::memcmp(&x.laneDistance, &y.laneDistance, sizeof x.laneDistance) == 0 &&
               std::memcmp(&x.laneBearing, &y.laneBearing, sizeof x.laneBearing) == 0 &&
               std::memcmp(&x.laneRelKey, &y.laneRelKey, sizeof x.laneRelKey) == 0;
        for (int u = 0; same && u < x.neighbourCount; ++u)
            same = x.nb[u].index == y.nb[u].index;
    }
    if (!same)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int entry = data[0] % 3;
    PutSecurityLevel9052vs9052(short(1 + data[1] % 7));
    PutSecurityLevel404vs404(short(1 + (data[1] >> 3) % 7));
    data += 2;
    size -= 2;
    std::vector<std::uint8_t> a(9052, 0), b(9052, 0);
    const std::size_t half = size / 2;
    std::memcpy(a.data(), data, std::min<std::size_t>(half, a.size()));
    std::memcpy(b.data(), data + half, std::min<std::size_t>(size - half, b.size()));
    int r = 0;
    switch (entry) {
    case 0:
        r = CompareFt404vs404(a.data(), b.data());
        checkCompactWorkingForm(a.data());
        break;
    case 1:
        r = CompareFt404vs9052(a.data(), b.data());
        break;
    default:
        r = CompareFt9052vs9052(a.data(), b.data());
        break;
    }
    if (r < -1 || r > 65535)
        __builtin_trap();
    return 0;
}
