// Small text helpers over byte strings (Windows-1252 or ASCII).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

std::string_view trim(std::string_view s);
std::string lower(std::string_view s);     // code-page aware
bool iequals(std::string_view a, std::string_view b);

// Decimal integer with optional sign and surrounding blanks, as the Windows
// tools accept it; nothing else (no trailing junk, no overflow).
std::optional<std::int64_t> parseInt(std::string_view s);

// Lines of a text file: CRLF or LF (a lone CR stays in the line). A final
// line without a line end counts; an empty file has no lines.
std::vector<std::string> splitLines(std::string_view text);
// Lines joined as a Windows text file: each followed by CRLF.
std::string joinLinesCrlf(const std::vector<std::string> &lines);

// Fields of a collector line: each field is followed by ';'. `takeField`
// removes the first field and its ';' from `rest` (all of `rest` when it has
// no ';').
std::string takeField(std::string_view &rest);
// All the fields of a record (a last piece without its ';' still counts);
// the views point into `record`.
std::vector<std::string_view> splitFields(std::string_view record);

} // namespace suite
