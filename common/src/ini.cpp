#include "suite/ini.h"

#include "suite/fileio.h"
#include "suite/text.h"

#include <sys/stat.h>

namespace suite {
namespace {

// The value part of an entry line as the profile functions return it:
// trimmed, one pair of enclosing double quotes removed.
std::string entryValue(std::string_view raw)
{
    auto eq = raw.find('=');
    std::string_view v = trim(raw.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

} // namespace

IniDocument IniDocument::parse(std::string_view bytes)
{
    IniDocument doc;
    for (auto &raw : splitLines(bytes)) {
        Line line;
        std::string_view t = trim(raw);
        if (!t.empty() && t.front() == '[') {
            auto close = t.find(']');
            line.kind = Line::Section;
            line.name = std::string(trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1)));
        } else if (!t.empty() && t.front() != ';' && t.find('=') != std::string_view::npos) {
            line.kind = Line::Entry;
            line.name = std::string(trim(t.substr(0, t.find('='))));
        }
        line.raw = std::move(raw);
        doc.m_lines.push_back(std::move(line));
    }
    return doc;
}

std::string IniDocument::serialize() const
{
    std::vector<std::string> lines;
    lines.reserve(m_lines.size());
    for (const auto &l : m_lines)
        lines.push_back(l.raw);
    return joinLinesCrlf(lines);
}

long IniDocument::findSection(std::string_view section) const
{
    std::string_view want = trim(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && iequals(m_lines[i].name, want))
            return static_cast<long>(i);
    return -1;
}

long IniDocument::sectionEnd(long sectionLine) const
{
    std::size_t i = static_cast<std::size_t>(sectionLine) + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return static_cast<long>(i);
}

long IniDocument::findKey(long sectionLine, std::string_view key) const
{
    if (sectionLine < 0)
        return -1;
    std::string_view want = trim(key);
    long end = sectionEnd(sectionLine);
    for (long i = sectionLine + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Entry && iequals(m_lines[i].name, want))
            return i;
    return -1;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    long k = findKey(findSection(section), key);
    if (k < 0)
        return std::nullopt;
    return entryValue(m_lines[k].raw);
}

std::string IniDocument::readString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const
{
    auto v = value(section, key);
    return v ? *v : std::string(fallback);
}

bool IniDocument::hasSection(std::string_view section) const
{
    return findSection(section) >= 0;
}

std::vector<std::string> IniDocument::sections() const
{
    std::vector<std::string> out;
    for (const auto &l : m_lines)
        if (l.kind == Line::Section)
            out.push_back(l.name);
    return out;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const
{
    std::vector<std::string> out;
    long s = findSection(section);
    if (s < 0)
        return out;
    long end = sectionEnd(s);
    for (long i = s + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Entry)
            out.push_back(m_lines[i].name);
    return out;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    long s = findSection(section);
    if (s < 0) {
        if (!m_lines.empty() && !trim(m_lines.back().raw).empty())
            m_lines.push_back(Line{});
        Line head;
        head.kind = Line::Section;
        head.name = std::string(trim(section));
        head.raw = "[" + head.name + "]";
        m_lines.push_back(std::move(head));
        s = static_cast<long>(m_lines.size()) - 1;
    }
    long k = findKey(s, key);
    if (k >= 0) {
        m_lines[k].raw = m_lines[k].name + "=" + std::string(value);
        return;
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.name = std::string(trim(key));
    // Written as given: some files' keys end in a blank that readers, which
    // trim, still find.
    entry.raw = std::string(key) + "=" + std::string(value);
    // After the section's last non-blank line, so that a blank line that
    // separates it from the next section stays where it is.
    long at = sectionEnd(s);
    while (at - 1 > s && trim(m_lines[at - 1].raw).empty())
        --at;
    m_lines.insert(m_lines.begin() + at, std::move(entry));
}

void IniDocument::eraseKey(std::string_view section, std::string_view key)
{
    long k = findKey(findSection(section), key);
    if (k >= 0)
        m_lines.erase(m_lines.begin() + k);
}

void IniDocument::eraseSection(std::string_view section)
{
    long s = findSection(section);
    if (s >= 0)
        m_lines.erase(m_lines.begin() + s, m_lines.begin() + sectionEnd(s));
}

IniFile::IniFile(std::string path)
    : m_path(std::move(path))
{
}

bool IniFile::exists() const
{
    return fileExists(m_path);
}

void IniFile::refresh() const
{
    struct stat st {};
    long long stamp = 0;
    if (::stat(m_path.c_str(), &st) == 0)
        stamp = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec
                + (static_cast<long long>(st.st_size) << 1) + static_cast<long long>(st.st_ino);
    if (stamp == m_stamp)
        return;
    m_stamp = stamp;
    auto bytes = stamp ? readFile(m_path) : std::nullopt;
    m_doc = IniDocument::parse(bytes ? *bytes : std::string());
}

const IniDocument &IniFile::document() const
{
    refresh();
    return m_doc;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    return document().value(section, key);
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const
{
    return document().readString(section, key, fallback);
}

long IniFile::readInteger(std::string_view section, std::string_view key, long fallback) const
{
    auto v = value(section, key);
    if (!v)
        return fallback;
    auto n = parseInt(*v);
    return n ? static_cast<long>(*n) : fallback;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value,
                          std::string *error)
{
    refresh();
    IniDocument next = m_doc;
    next.setValue(section, key, value);
    if (!writeFileAtomic(m_path, next.serialize(), error))
        return false;
    m_doc = std::move(next);
    m_stamp = -1;
    return true;
}

bool IniFile::eraseSection(std::string_view section, std::string *error)
{
    refresh();
    IniDocument next = m_doc;
    next.eraseSection(section);
    if (!writeFileAtomic(m_path, next.serialize(), error))
        return false;
    m_doc = std::move(next);
    m_stamp = -1;
    return true;
}

} // namespace suite
