// The module's options as the module keeps them: on the Vexa10 line the
// values behind commands 64 to 75 (starting at the model's defaults), on the
// Vexa01 line the numbered system options with a working set (76, 77), a
// saved set (78), the template mode (79, which also sets the capacity) and
// the factory defaults (80).
#pragma once

#include "corvex/commands.h"
#include "corvex/operations/options.h"
#include "corvex/packet.h"

#include <cstdint>
#include <map>
#include <optional>

namespace vexasim {

class Options {
public:
    Options(std::uint32_t deviceType, int baud);

    // The reply to a command of 64 to 80, or nothing for other commands.
    // The template mode (option 3) is the user database's, read and set
    // through `templateMode`.
    std::optional<corvex::Packet> handle(const corvex::Packet &command, int &templateMode);

    const corvex::Vexa10Options &vexa10() const { return m_vexa10; }
    std::optional<std::uint32_t> value(std::uint32_t number) const;
    const std::map<std::uint32_t, std::uint32_t> &saved() const { return m_saved; }

private:
    std::map<std::uint32_t, std::uint32_t> defaults() const;
    corvex::Packet vexa10(const corvex::Packet &c);
    corvex::Packet vexa01(const corvex::Packet &c);

    corvex::Line m_line;
    std::uint32_t m_deviceType;
    int m_baud;
    corvex::Vexa10Options m_vexa10;
    std::map<std::uint32_t, std::uint32_t> m_values;
    std::map<std::uint32_t, std::uint32_t> m_saved;
};

} // namespace vexasim
