// "Corvex.ini": section "Option" with the keys "Type", "COM Port",
// "Baudrate" and "Protocol". The four keys are always written together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvex {

enum class Protocol { General = 0, Minimized = 1 };

struct Settings {
    std::uint32_t deviceType = 3;
    int comPort = 1;
    int baud = 9600;
    Protocol protocol = Protocol::General;
    bool operator==(const Settings &) const = default;
};

constexpr const char *kSettingsFile = "Corvex.ini";

// Absent or unreadable keys take their defaults (a value is read as the
// Windows profile functions read numbers: leading digits, else the default).
Settings parseSettings(std::string_view iniBytes);
// The file's bytes with the four keys set; every other line kept.
std::string writeSettings(std::string_view existingBytes, const Settings &s);

std::string portName(int comPort);   // "COM%d"

} // namespace corvex
