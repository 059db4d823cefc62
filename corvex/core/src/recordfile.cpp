#include "corvex/recordfile.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace corvex {

namespace {

int bcd(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >> 4) * 10 + (b & 15);
}

bool deviceName(std::string_view name)
{
    std::string upper;
    for (char c : name.substr(0, name.find('.')))
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    static const std::array<const char *, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (const char *d : plain)
        if (upper == d)
            return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1'
           && upper[3] <= '9';
}

} // namespace

std::size_t recordSize(Line line, int templateMode)
{
    if (line == Line::Vexa10)
        return 827;
    return templateMode == 2 ? 844 : 1652;
}

std::optional<RecordInfo> readRecord(std::string_view bytes, Line line, int templateMode)
{
    const std::size_t size = recordSize(line, templateMode);
    if (bytes.size() != size)
        return std::nullopt;
    RecordInfo info;
    info.master = bytes[0] != '\0';
    const std::size_t idEnd = line == Line::Vexa01 ? 12 : 11;
    for (std::size_t i = 1; i < idEnd && bytes[i] != '\0'; ++i)
        info.id.push_back(bytes[i]);
    if (line == Line::Vexa01) {
        const std::size_t at = size - 8;   // 836 or 1644
        info.time = CivilTime{bcd(bytes[at]) * 100 + bcd(bytes[at + 1]), bcd(bytes[at + 2]), bcd(bytes[at + 3]),
                              bcd(bytes[at + 4]),       bcd(bytes[at + 5]),  bcd(bytes[at + 6])};
    }
    return info;
}

std::string recordTimeText(const CivilTime &t)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

std::string recordFileName(std::string_view id)
{
    std::string name;
    for (char c : id) {
        const auto b = static_cast<unsigned char>(c);
        const bool bad = b < 32 || b == 127 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
        name.push_back(bad ? '_' : c);
    }
    // Windows drops dots and spaces at the end of a name.
    for (auto it = name.rbegin(); it != name.rend() && (*it == '.' || *it == ' '); ++it)
        *it = '_';
    if (name.empty())
        name = "_";
    if (deviceName(name))
        name.insert(0, "_");
    return name + ".rec";
}

} // namespace corvex
