#include "extract/extract.h"

#include <cstring>

namespace pelorin {

void buildAlgorithmTables() {}

int padMinutiaWords(std::uint32_t *words, int count)
{
    if (count < 5 || count > 8)
        return count;
    const int real = count;
    int source = 0;
    std::uint32_t c = 1;
    while (count < kMinRecords) {
        const std::uint32_t w = words[source];
        const std::uint32_t low = ((w & 0x3FF) + c) & 0x3FF;
        const std::uint32_t mid = (((w >> 10) & 0x3FF) + c) & 0x3FF;
        words[count++] = low | (mid << 10) | (w & (0x1FFu << 20));
        if (++source == real) {
            source = 0;
            ++c;
        }
    }
    return count;
}

std::vector<FoundMinutia> findMinutiae(const std::uint8_t *) { return {}; }

Extraction extractFeaturesDetailed(const std::uint8_t *image, std::uint8_t *record,
                                   ExtractionExtras *extras)
{
    (void)image;
    std::memset(record, 0, kRecordSize);
    if (extras)
        *extras = ExtractionExtras{};
    return {};
}

Extraction extractFeatures(const std::uint8_t *image, std::uint8_t *record)
{
    return extractFeaturesDetailed(image, record, nullptr);
}

} // namespace pelorin
