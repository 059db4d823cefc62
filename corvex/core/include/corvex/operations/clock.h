// The module clock of the Vexa01 line (Get module time, 102; Set module
// time, 101, whose reply the connection family shows) and the I/O lines
// (103: the sensor LED and two relay channels; replies are not evaluated).
#pragma once

#include "corvex/context.h"

#include <optional>
#include <string>

namespace corvex {

// The typed fields of the clock dialog as the user left them.
struct TypedTime {
    std::string year, month, day, hour, minute, second;
};

// The error text of the first field that fails, or the time to send.
struct TypedTimeCheck {
    std::optional<CivilTime> time;
    std::string error;
};
TypedTimeCheck checkTypedTime(const TypedTime &typed);

std::string formatTime(const CivilTime &t);   // "%04d-%02d-%02d %02d:%02d:%02d"

class ClockFamily final : public Family {
public:
    bool serves(std::uint32_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;

    void getTime(Context &ctx);
    void setTime(Context &ctx, const CivilTime &t);
    // LED: what 1; relay channel 0: 64; relay channel 1: 65.
    void io(Context &ctx, std::uint32_t what, bool on);

    // "2000-01-01 00:00:00" until the module has told its time.
    const std::string &moduleTime() const { return m_moduleTime; }
    int reads() const { return m_reads; }

private:
    std::string m_moduleTime = "2000-01-01 00:00:00";
    int m_reads = 0;
};

} // namespace corvex
