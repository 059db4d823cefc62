// ExtractFt on arbitrary images: the input fills the image (repeated when
// short), so every grey pattern the sensor could deliver is reachable. The
// record must be all zero or hold two consistent templates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "biopelorin.h"
#include "extract/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pelorin;
    static const bool ready = AlgoInit() == 1;
    if (!ready || size == 0)
        return 0;
    std::vector<std::uint8_t> image(kImageSize);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = data[i % size];
    std::vector<std::uint8_t> record(kRecordSize, 0xA5);
    const int result = ExtractFt(image.data(), record.data());
    Template t;
    const TemplateStatus status = parseTemplate(record.data(), t);
    const CompactTemplate compact = readCompact(record.data() + kCompactOffset);
    if (result == 0) {
        if (!std::all_of(record.begin(), record.end(), [](std::uint8_t b) { return b == 0; }))
            __builtin_trap();
    } else if (result != 1 || status != TemplateStatus::Valid || compact.count > 99 ||
               std::uint32_t(t.count) != compact.count) {
        __builtin_trap();
    }
    return 0;
}
