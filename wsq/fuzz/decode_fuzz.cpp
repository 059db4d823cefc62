// The decoder on arbitrary bytes: it must refuse or decode, never read out
// of bounds, hang or allocate without limit.
#include <wsq/wsq.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    // Large images are valid but slow to fuzz; the size limit itself is
    // tested on its own.
    if (const auto info = wsq::readInfo(bytes); info && std::int64_t(info->width) * info->height > (1 << 20))
        return 0;
    (void)wsq::decode(bytes);
    return 0;
}
