// Bell files in the foreign layout: day codes 1 to 10, numbered from 1.
#include "fuzz_converters.h"
#include "vantacomm/tablefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto out = vantacomm::tables::bellsFromSi(fuzzLines(data, size));
    if (!out.ok())
        return 0;
    // Every produced line must start with its position counting from 1, then a day code from 1 to
    // 10; an input that ends in an error is not checked further.
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        std::string_view rest = out.lines[i];
        fuzzCheck(suite::takeField(rest) == std::to_string(i + 1));
        auto code = suite::parseInt(suite::takeField(rest));
        fuzzCheck(code && *code >= 1 && *code <= 10);
    }
    return 0;
}
