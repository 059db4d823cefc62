#include "vantacomm/records.h"

#include "suite/cp1252.h"
#include "suite/text.h"

#include <cstdio>

namespace vantacomm::records {
namespace {

bool digitsOnly(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

int daysInMonth(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::optional<int> smallNumber(std::string_view s, std::size_t maxDigits)
{
    if (!digitsOnly(s) || s.size() > maxDigits)
        return std::nullopt;
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

} // namespace

std::vector<std::string_view> fields(std::string_view record)
{
    return suite::splitFields(record);
}

std::string_view field(const std::vector<std::string_view> &f, std::size_t n)
{
    return n >= 1 && n <= f.size() ? f[n - 1] : std::string_view();
}

std::string zeroPad(std::int64_t value, int width)
{
    std::string digits;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits.push_back(static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    while (static_cast<int>(digits.size()) < width)
        digits.push_back('0');
    if (value < 0)
        digits.push_back('-');
    return {digits.rbegin(), digits.rend()};
}

std::string dateText(int day, int month, int year)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", day % 100, month % 100, ((year % 100) + 100) % 100);
    return buf;
}

int expandYear(int twoDigits, int currentYear)
{
    int base = currentYear - 50;
    int year = twoDigits + base / 100 * 100;
    if (year < base)
        year += 100;
    return year;
}

std::optional<Date> parseDate(std::string_view text, int currentYear)
{
    text = suite::trim(text);
    auto a = text.find('/');
    auto b = a == std::string_view::npos ? a : text.find('/', a + 1);
    if (b == std::string_view::npos)
        return std::nullopt;
    auto d = smallNumber(text.substr(0, a), 2);
    auto m = smallNumber(text.substr(a + 1, b - a - 1), 2);
    std::string_view ys = text.substr(b + 1);
    auto y = smallNumber(ys, 4);
    if (!d || !m || !y || (ys.size() != 2 && ys.size() != 4) || *m < 1 || *m > 12)
        return std::nullopt;
    int year = ys.size() == 2 ? expandYear(*y, currentYear) : *y;
    if (year < 1 || *d < 1 || *d > daysInMonth(*m, year))
        return std::nullopt;
    return Date{*d, *m, year};
}

std::optional<Date> parseDayMonth(std::string_view text, int currentYear)
{
    text = suite::trim(text);
    auto a = text.find('/');
    if (a == std::string_view::npos)
        return std::nullopt;
    auto d = smallNumber(text.substr(0, a), 2);
    auto m = smallNumber(text.substr(a + 1), 2);
    if (!d || !m || *m < 1 || *m > 12 || *d < 1 || *d > daysInMonth(*m, currentYear))
        return std::nullopt;
    return Date{*d, *m, currentYear};
}

std::optional<Time> parseTime(std::string_view text)
{
    text = suite::trim(text);
    auto a = text.find(':');
    if (a == std::string_view::npos)
        return std::nullopt;
    auto h = smallNumber(text.substr(0, a), 2);
    std::string_view rest = text.substr(a + 1);
    auto b = rest.find(':');
    auto m = smallNumber(rest.substr(0, b), 2);
    if (!h || !m || *h > 23 || *m > 59)
        return std::nullopt;
    if (b != std::string_view::npos) {
        auto s = smallNumber(rest.substr(b + 1), 2);
        if (!s || *s > 59)
            return std::nullopt;
    }
    return Time{*h, *m};
}

std::string quote(std::string_view bytes)
{
    constexpr std::size_t kShown = 80;
    std::string shown(bytes.substr(0, kShown));
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < ' ')
            c = ' ';
    return "\"" + suite::cp1252::toUtf8(shown) + (bytes.size() > kShown ? "...\"" : "\"");
}

} // namespace vantacomm::records
