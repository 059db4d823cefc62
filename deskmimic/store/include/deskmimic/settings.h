// "deskmim.ini" in the working folder: the PC's port and speed, the template
// size, and what was last set on the module. Read and written through at
// once; every write replaces the file whole.
#pragma once

#include "suite/ini.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace deskmimic {

inline constexpr const char *kSettingsFile = "deskmim.ini";

// Record size in characters for an "FPSIZE" value: "0" 826, "2" 2362,
// anything else 18,122.
int recordSizeFor(std::string_view fpsize);
// Template bytes in a record of that size.
inline int templateBytesFor(int recordSize) { return (recordSize - 18) / 2; }

class Settings {
public:
    explicit Settings(const std::string &folder);

    const std::string &path() const { return m_ini.path(); }
    bool exists() const { return m_ini.exists(); }
    // Writes the file with its creation values when it is missing; true when
    // it exists afterwards.
    bool createIfMissing(std::string *error = nullptr);

    char port() const;            // "PORT" of "Software": '1' or '2' (default '1')
    char speedCode() const;       // "SPEED" of "Software" (default '3')
    std::string fpsize() const;   // "FPSIZE" (default "0")
    int recordSize() const { return recordSizeFor(fpsize()); }
    char hardwareSpeedCode() const;
    std::string logTerm() const;  // "" when missing
    std::string maxFp() const;

    bool setSoftwareLink(char port, char speedCode, std::string *error = nullptr);
    bool setFpsize(char value, std::string *error = nullptr);
    // A speed change on the module: both sections follow it.
    bool setModuleSpeed(char speedCode, std::string *error = nullptr);
    // The module was reset to its defaults: port, both speeds, log term and
    // maximum data per user go back to their creation values.
    bool resetModuleDefaults(std::string *error = nullptr);

private:
    suite::IniFile m_ini;
    char charValue(std::string_view section, std::string_view key, char fallback) const;
    bool writeAll(const std::initializer_list<std::array<std::string_view, 3>> &entries, std::string *error);
};

} // namespace deskmimic
