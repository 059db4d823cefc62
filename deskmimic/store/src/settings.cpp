#include "deskmimic/settings.h"

#include "suite/fileio.h"

#include <array>

namespace deskmimic {

int recordSizeFor(std::string_view fpsize)
{
    if (fpsize == "0")
        return 826;
    if (fpsize == "2")
        return 2362;
    return 18122;
}

Settings::Settings(const std::string &folder) : m_ini(suite::joinPath(folder, kSettingsFile)) {}

bool Settings::writeAll(const std::initializer_list<std::array<std::string_view, 3>> &entries, std::string *error)
{
    // One whole-file write for several keys.
    suite::IniDocument doc = m_ini.document();
    for (const auto &e : entries)
        doc.setValue(e[0], e[1], e[2]);
    return suite::writeFileAtomic(m_ini.path(), doc.serialize(), error);
}

bool Settings::createIfMissing(std::string *error)
{
    if (m_ini.exists())
        return true;
    return writeAll({{"Software", "PORT", "1"}, {"Software", "SPEED", "3"}, {"Software", "FPSIZE", "1"},
                     {"Hardware", "SPEED", "3"}, {"Hardware", "LOGTERM", "100"}, {"Hardware", "MAXFP", "1"}},
                    error);
}

char Settings::charValue(std::string_view section, std::string_view key, char fallback) const
{
    std::string v = m_ini.readString(section, key, std::string(1, fallback));
    return v.empty() ? fallback : v[0];
}

char Settings::port() const
{
    return charValue("Software", "PORT", '1');
}

char Settings::speedCode() const
{
    return charValue("Software", "SPEED", '3');
}

std::string Settings::fpsize() const
{
    return m_ini.readString("Software", "FPSIZE", "0");
}

char Settings::hardwareSpeedCode() const
{
    return charValue("Hardware", "SPEED", '3');
}

std::string Settings::logTerm() const
{
    return m_ini.readString("Hardware", "LOGTERM", "");
}

std::string Settings::maxFp() const
{
    return m_ini.readString("Hardware", "MAXFP", "");
}

bool Settings::setSoftwareLink(char port, char speedCode, std::string *error)
{
    std::string p(1, port), s(1, speedCode);
    return writeAll({{"Software", "PORT", p}, {"Software", "SPEED", s}}, error);
}

bool Settings::setFpsize(char value, std::string *error)
{
    std::string v(1, value);
    return writeAll({{"Software", "FPSIZE", v}}, error);
}

bool Settings::setModuleSpeed(char speedCode, std::string *error)
{
    std::string s(1, speedCode);
    return writeAll({{"Software", "SPEED", s}, {"Hardware", "SPEED", s}}, error);
}

bool Settings::resetModuleDefaults(std::string *error)
{
    return writeAll({{"Software", "PORT", "1"}, {"Software", "SPEED", "3"}, {"Hardware", "SPEED", "3"},
                     {"Hardware", "LOGTERM", "100"}, {"Hardware", "MAXFP", "1"}},
                    error);
}

} // namespace deskmimic
