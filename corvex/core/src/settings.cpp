#include "corvex/settings.h"

#include "suite/ini.h"

#include <cctype>

namespace corvex {

namespace {

constexpr const char *kSection = "Option";

// As GetPrivateProfileInt: an optional sign and the leading digits; a value
// without digits gives the default.
long profileInt(const suite::IniDocument &doc, const char *key, long fallback)
{
    auto v = doc.value(kSection, key);
    if (!v)
        return fallback;
    std::string_view s = *v;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])))
        return fallback;
    long long n = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        n = n * 10 + (c - '0');
        if (n > 0x7FFFFFFF)
            n = 0x7FFFFFFF;
    }
    return static_cast<long>(negative ? -n : n);
}

} // namespace

Settings parseSettings(std::string_view iniBytes)
{
    const auto doc = suite::IniDocument::parse(iniBytes);
    Settings s;
    s.deviceType = static_cast<std::uint32_t>(profileInt(doc, "Type", 3));
    s.comPort = static_cast<int>(profileInt(doc, "COM Port", 1));
    s.baud = static_cast<int>(profileInt(doc, "Baudrate", 9600));
    s.protocol = profileInt(doc, "Protocol", 0) == 1 ? Protocol::Minimized : Protocol::General;
    return s;
}

std::string writeSettings(std::string_view existingBytes, const Settings &s)
{
    auto doc = suite::IniDocument::parse(existingBytes);
    doc.setValue(kSection, "Type", std::to_string(s.deviceType));
    doc.setValue(kSection, "COM Port", std::to_string(s.comPort));
    doc.setValue(kSection, "Baudrate", std::to_string(s.baud));
    doc.setValue(kSection, "Protocol", std::to_string(static_cast<int>(s.protocol)));
    return doc.serialize();
}

std::string portName(int comPort) { return "COM" + std::to_string(comPort); }

} // namespace corvex
