// The module's free user-data area (8192 bytes: read, write at most 256
// bytes at a time, erase) and its I/O lines (the sensor LED and two relay
// channels, Vexa01 line).
#pragma once

#include "corvex/packet.h"

#include <optional>
#include <string>

namespace vexasim {

class UserArea {
public:
    static constexpr std::size_t kSize = 8192;

    UserArea() : m_bytes(kSize, '\0') {}
    std::optional<corvex::Packet> handle(const corvex::Packet &command, bool vexa01);

    const std::string &bytes() const { return m_bytes; }
    bool led() const { return m_led; }
    bool relay(int channel) const { return channel == 0 ? m_relay0 : m_relay1; }

private:
    std::string m_bytes;
    bool m_led = false, m_relay0 = false, m_relay1 = false;
};

} // namespace vexasim
