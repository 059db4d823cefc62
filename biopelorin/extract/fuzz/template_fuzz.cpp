// Template parsing and rebuilding on arbitrary bytes: a foreign 9052-byte
// template, and a foreign 404-byte template turned into a 9052-byte one
// (the same with and without the layout's 256-bit lanes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "extract/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pelorin;
    std::vector<std::uint8_t> t9052(kTemplateSize, 0);
    std::memcpy(t9052.data(), data, std::min<std::size_t>(size, kTemplateSize));
    Template parsed;
    if (parseTemplate(t9052.data(), parsed) == TemplateStatus::Valid) {
        for (int i = 0; i < parsed.count; ++i)
            for (const Neighbour &nb : parsed.records[i].neighbours)
                if (nb.distance != 0 && nb.index >= parsed.count)
                    __builtin_trap();
        for (int k = 0; k <= 360; ++k) {
            const auto [lo, hi] = parsed.keyRange(k);
            if (lo < 0 || hi < lo || hi > parsed.count)
                __builtin_trap();
        }
    }

    std::vector<std::uint8_t> t404(kCompactSize, 0);
    std::memcpy(t404.data(), data, std::min<std::size_t>(size, kCompactSize));
    const CompactTemplate c = readCompact(t404.data());
    std::vector<std::uint8_t> built(kTemplateSize);
    buildTemplate(c.words, c.used(), nullptr, built.data());
    // The layout gives the same bytes on 256-bit lanes and without them.
    std::vector<std::uint8_t> narrow(kTemplateSize);
    layoutWideLanes() = false;
    buildTemplate(c.words, c.used(), nullptr, narrow.data());
    layoutWideLanes() = true;
    if (narrow != built)
        __builtin_trap();
    const TemplateStatus s = parseTemplate(built.data(), parsed);
    const bool expectValid = c.used() >= kMinRecords;
    if ((s == TemplateStatus::Valid) != expectValid || s == TemplateStatus::Malformed)
        __builtin_trap();
    return 0;
}
