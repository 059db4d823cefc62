// Small pieces shared by the table and collection converters: fields of a
// ';'-terminated record, numbers with leading zeros, the PC's dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantacomm::records {

// The fields of a record: each followed by ';' (a last piece without its
// ';' still counts). The views point into `record`.
std::vector<std::string_view> fields(std::string_view record);
// Field n (1-based) or "" when the record has fewer.
std::string_view field(const std::vector<std::string_view> &f, std::size_t n);

// A decimal number with leading zeros to `width` digits; a wider value keeps
// all its digits ("0000000000000000" patterns).
std::string zeroPad(std::int64_t value, int width);

// "dd/mm/yy" of a civil date.
std::string dateText(int day, int month, int year);

// A two-digit year read the way the PC reads it: within the hundred years
// that start fifty years before the current one.
int expandYear(int twoDigits, int currentYear);

struct Date {
    int day = 0, month = 0, year = 0;
};
// "d/m/yy" or "d/m/yyyy" (one or two digits for day and month), checked
// against the calendar.
std::optional<Date> parseDate(std::string_view text, int currentYear);
// "d/m" completed with the current year, checked against the calendar.
std::optional<Date> parseDayMonth(std::string_view text, int currentYear);

struct Time {
    int hour = 0, minute = 0;
};
// "h:m" or "h:m:s", hours 0 to 23, minutes and seconds 0 to 59.
std::optional<Time> parseTime(std::string_view text);

// The text for a person (UTF-8) quoting a piece of a file or of a reply.
std::string quote(std::string_view bytes);

} // namespace vantacomm::records
