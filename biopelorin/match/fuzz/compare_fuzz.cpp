// Comparison entries on arbitrary template bytes: the first bytes choose the
// entry and the level, the rest fill two templates (short input is padded
// with zeros, so counts of every size are reached).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "biopelorin.h"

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
