// The module's event log: records of 28 bytes as the module delivers them,
// and the ".log" text file they are saved as (one line per record).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvex {

constexpr std::size_t kLogRecordSize = 28;
constexpr std::size_t kLogCapacity = 8192;   // records the tool keeps

// "Enrollment", "Delete Record", ... for 0 to 15; "" outside.
const char *logOperationName(unsigned code);

// One record as its text line, without the line end. A record of a kind
// other than 0, 1 or 2 gives its sequence number and "COMMAND\t".
std::string formatLogRecord(std::string_view record);

// The file: every whole record of `records` (a multiple of 28 bytes; a
// trailing part is ignored), each line ended by CR LF.
std::string formatLogFile(std::string_view records);

} // namespace corvex
