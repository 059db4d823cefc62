// Collected records in every layout: a converted line or an error, never
// both, never a crash; "/os" and the native layout always convert.
#include "fuzz_converters.h"
#include "vantacomm/collection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    using vantacomm::collection::Layout;
    const Layout layouts[] = {Layout::Native, Layout::Ap, Layout::Si, Layout::Bp, Layout::Os};
    Layout layout = layouts[data[0] % 5];
    vantacomm::collection::LayoutContext ctx{(data[0] & 8) ? "5" : "x5", (data[0] >> 4) * 13L, 2026};
    std::string_view record(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string error;
    std::string out = vantacomm::collection::convert(record, layout, ctx, &error);
    fuzzCheck(error.empty() || out.empty());
    if (layout == Layout::Native || layout == Layout::Os)
        fuzzCheck(error.empty());
    return 0;
}
