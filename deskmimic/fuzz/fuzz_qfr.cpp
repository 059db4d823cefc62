// A template file's bytes as restore and PC identification take them: the
// shape check at all three record sizes (and at the input's own length), the
// full record parse, the hex decoding.
#include "deskmimic/records.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (std::size_t recordSize : {std::size_t{826}, std::size_t{2362}, std::size_t{18122}, size}) {
        std::string error;
        if (deskmimic::checkRecordShape(bytes, recordSize, &error)) {
            auto templ = deskmimic::fromHex(bytes.substr(deskmimic::kRecordHeader));
            if (!templ || templ->size() * 2 + deskmimic::kRecordHeader != recordSize)
                __builtin_trap();
        }
        (void)deskmimic::parseRecord(bytes, recordSize, &error);
    }
    if (size >= 7)
        (void)deskmimic::isFileSafeId(bytes.substr(3, 4));
    return 0;
}
