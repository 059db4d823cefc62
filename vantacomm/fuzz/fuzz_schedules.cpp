// Schedule files in the foreign layout: records of fourteen fields or a
// clear error.
#include "fuzz_converters.h"
#include "vantacomm/tablefiles.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto out = vantacomm::tables::schedulesFromSi(fuzzLines(data, size));
    if (!out.ok())
        return 0;
    for (const auto &l : out.lines) {
        fuzzCheck(std::count(l.begin(), l.end(), ';') == 14);
        fuzzCheck(l.find("24:00") == std::string::npos);
    }
    return 0;
}
