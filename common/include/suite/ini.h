// INI files as the Windows profile functions see them: sections and keys
// matched without regard to letter case (Windows-1252 letters), values
// trimmed, the first of duplicate sections or keys wins. Every line the
// caller does not change is written back byte for byte; lines end in CRLF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

class IniDocument {
public:
    static IniDocument parse(std::string_view bytes);
    std::string serialize() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback = {}) const;
    bool hasSection(std::string_view section) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // An existing key keeps its spelling and place; a new key goes after the
    // last entry of its section; a new section goes to the end of the file.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    void eraseKey(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);

private:
    struct Line {
        enum Kind { Section, Entry, Other } kind = Other;
        std::string raw;
        std::string name;  // section name or key, trimmed
    };
    std::vector<Line> m_lines;

    long findSection(std::string_view section) const;
    long sectionEnd(long sectionLine) const;
    long findKey(long sectionLine, std::string_view key) const;
};

// An INI file read and written through at once: every change rewrites the
// file whole (through a temporary file), every read sees the file's current
// contents.
class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string &path() const { return m_path; }
    bool exists() const;

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback = {}) const;
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    long readInteger(std::string_view section, std::string_view key, long fallback) const;
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;
    bool writeString(std::string_view section, std::string_view key, std::string_view value,
                     std::string *error = nullptr);
    bool eraseSection(std::string_view section, std::string *error = nullptr);
    const IniDocument &document() const;

private:
    std::string m_path;
    mutable IniDocument m_doc;
    mutable long long m_stamp = -1;
    void refresh() const;
};

} // namespace suite
