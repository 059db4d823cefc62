// Record files (".rec"): one user of the module's database per file, byte
// for byte as the module delivers and accepts it. The size follows the
// module line and the template mode: 827 bytes on the Vexa10 line, 844 on
// the Vexa01 line with one finger per user (mode 2), 1652 with two. The
// tool reads the authority, the ID and, on the Vexa01 line, the time the
// record was made; everything else is carried unchanged.
#pragma once

#include "corvex/commands.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvex {

constexpr const char *kWrongRecord = "Wrong data!!! Confirm template mode.";

std::size_t recordSize(Line line, int templateMode);

struct RecordInfo {
    bool master = false;
    std::string id;
    std::optional<CivilTime> time;   // Vexa01 line only
};

// What a row of the Host list shows of a record of the expected size, or
// nothing when the size is not the one the line and mode take (a short or
// long file, or one of the other line or mode): kWrongRecord.
std::optional<RecordInfo> readRecord(std::string_view bytes, Line line, int templateMode);

// "%04d-%02d-%02d %02d:%02d:%02d".
std::string recordTimeText(const CivilTime &t);

// The file a downloaded record goes to: its ID as a name Windows and POSIX
// both accept (characters a file name cannot hold become '_', a device name
// such as "CON" gets a '_' in front, no name at all becomes "_"), with the
// extension "rec".
std::string recordFileName(std::string_view id);

} // namespace corvex
