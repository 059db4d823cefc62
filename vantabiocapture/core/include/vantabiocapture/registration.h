// The registration file "<ID>.rec" that the collector later hands to its
// fingerprint module: the ID, then the two templates of one person.
//
//   0x00, the ID in ASCII digits in 10 (Vexa10/Vexa30xx) or 11 (Vexa01/
//   Vexa20xx) bytes with zero bytes after it, 16 zero bytes, the first and
//   the second template, each S bytes where S is the size of the second; for
//   Vexa01/Vexa20xx an 8-byte trailer: 0x14 (the century), year within the
//   century, month, day, hour, minute, second (one binary byte each), 0x00.
#pragma once

#include "vantabiocapture/arguments.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vbc {

using Bytes = std::vector<std::uint8_t>;

struct LocalTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Bytes of the ID field in the file for a Kelvane target (0 for Suprema,
// which writes no file).
int idFieldSize(Target target);

// The file's bytes. A first template shorter than the second is padded with
// zero bytes, a longer one cut, so both take S bytes. Nothing when the ID is
// empty, holds other than digits or does not fit the field, or the target
// writes no file.
std::optional<std::string> buildRegistration(Target target, std::string_view id, const Bytes &first,
                                             const Bytes &second, const LocalTime &now);

// folder (ending with its separator) + ID + ".rec".
std::string registrationPath(const std::string &folder, std::string_view id);

} // namespace vbc
