// Reading the fields of a parameter line for the editors: numbers that must
// convert, with a message naming the field when one does not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paramedit {

class LineFields {
public:
    explicit LineFields(std::string_view line);

    std::size_t size() const { return m_fields.size(); }
    // Field n (1-based) as it stands, "" beyond the last.
    std::string_view text(std::size_t n) const;
    // Field n as a decimal integer; when it is not one, the first such
    // failure is kept in error() and nullopt comes back.
    std::optional<std::int64_t> integer(std::size_t n);
    // "hh:nn" and "dd/mm", normalised to two digits each.
    std::optional<std::string> time(std::size_t n);
    std::optional<std::string> dayMonth(std::size_t n, int currentYear);

    bool failed() const { return !m_error.empty(); }
    const std::string &error() const { return m_error; }  // UTF-8

private:
    void fail(std::size_t n, const char *what);
    std::vector<std::string_view> m_fields;
    std::string m_error;
};

// Positions of a field's name for messages: "campo 5 (5- Taxa de dados ...)".
std::string fieldName(std::size_t n);

} // namespace paramedit
