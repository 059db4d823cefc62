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

// The address of the field captioned `caption` as the file line holds it;
// an empty text when it is not valid, and then the message that says so in
// `error`, unless `error` already holds an earlier one.
std::string addressField(std::string_view text, std::string_view caption, std::string &error);

} // namespace paramedit
