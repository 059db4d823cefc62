// Extraction on arbitrary images: the input fills the image (repeated when
// short), so every grey pattern the sensor could deliver is reachable.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "extract/extract.h"
#include "extract/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pelorin;
    static const bool ready = (buildAlgorithmTables(), true);
    (void)ready;
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> image(kImagePixels);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = data[i % size];
    std::vector<std::uint8_t> record(kRecordSize);
    ExtractionExtras extras;
    const Extraction e = extractFeaturesDetailed(image.data(), record.data(), &extras);
    if (e.minutiae != 0 && (e.minutiae < 9 || e.minutiae > 99))
        __builtin_trap();
    if (e.quality < 0 || e.quality > 100)
        __builtin_trap();
    Template t;
    const TemplateStatus s = parseTemplate(record.data(), t);
    if ((e.minutiae == 0) != (s == TemplateStatus::Empty))
        __builtin_trap();
    return 0;
}
