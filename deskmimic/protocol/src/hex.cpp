#include "deskmimic/hex.h"

namespace deskmimic {

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

bool isHexDigit(char c)
{
    return hexValue(c) >= 0;
}

int hexPair(std::string_view s)
{
    if (s.size() < 2)
        return -1;
    int hi = hexValue(s[0]), lo = hexValue(s[1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

std::string toHex(const std::uint8_t *bytes, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view hex)
{
    if (hex.size() % 2)
        return std::nullopt;
    std::vector<std::uint8_t> out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

} // namespace deskmimic
