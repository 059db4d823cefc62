// Bytes as hex text, two digits a byte: templates and images travel this way
// and template files hold them so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskmimic {

// Upper-case digits.
std::string toHex(const std::uint8_t *bytes, std::size_t n);
// Upper- or lower-case hex of an even number of digits; nullopt otherwise.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view hex);
bool isHexDigit(char c);
// The byte of the first two hex digits of `s`; -1 when `s` is shorter or
// they are not hex.
int hexPair(std::string_view s);

} // namespace deskmimic
