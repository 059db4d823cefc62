#include "paramedit/linefields.h"

#include "paramedit/inicopy.h"

#include "vantacomm/records.h"

#include "suite/text.h"

#include <cstdio>

namespace paramedit {

std::string fieldName(std::size_t n)
{
    std::string out = "campo " + std::to_string(n);
    if (n >= 1 && n <= fieldKeys().size())
        out += " (\"" + std::string(fieldKeys()[n - 1]) + "\")";
    return out;
}

LineFields::LineFields(std::string_view line)
    : m_fields(suite::splitFields(line))
{
}

std::string_view LineFields::text(std::size_t n) const
{
    return n >= 1 && n <= m_fields.size() ? m_fields[n - 1] : std::string_view();
}

void LineFields::fail(std::size_t n, const char *what)
{
    if (!m_error.empty())
        return;
    m_error = "O " + fieldName(n) + " da linha de parâmetros não é " + what + ": "
              + vantacomm::records::quote(text(n)) + ".";
}

std::optional<std::int64_t> LineFields::integer(std::size_t n)
{
    auto v = suite::parseInt(text(n));
    if (!v)
        fail(n, "um número");
    return v;
}

std::optional<std::string> LineFields::time(std::size_t n)
{
    auto t = vantacomm::records::parseTime(text(n));
    if (!t) {
        fail(n, "uma hora (hh:nn)");
        return std::nullopt;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", t->hour, t->minute);
    return std::string(buf);
}

std::optional<std::string> LineFields::dayMonth(std::size_t n, int currentYear)
{
    auto d = vantacomm::records::parseDayMonth(text(n), currentYear);
    if (!d) {
        fail(n, "uma data (dd/mm)");
        return std::nullopt;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d/%02d", d->day, d->month);
    return std::string(buf);
}

} // namespace paramedit
