// Addresses as the editors write them: the address fields hold four octets
// of up to three characters; each octet is trimmed of blanks, read as a
// number and written back without leading zeros.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace paramedit {

// "192.168.0  .230" gives "192.168.0.230"; nullopt when there are not four
// octets or one of them has no number in it.
std::optional<std::string> normaliseIp(std::string_view text);

} // namespace paramedit
