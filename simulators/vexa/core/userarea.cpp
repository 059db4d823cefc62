#include "userarea.h"

#include "corvex/commands.h"
#include "corvex/results.h"

namespace vexasim {

using namespace corvex;

namespace {

Packet answer(std::uint32_t command, std::uint32_t result, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.data = std::move(data);
    return p;
}

} // namespace

std::optional<Packet> UserArea::handle(const Packet &c, bool vexa01)
{
    switch (c.command) {
    case cmd::ReadUserData:
        if (c.param1 > kSize || c.param2 > kSize - c.param1)
            return answer(c.command, result::InvalidParameter);
        return answer(c.command, result::Success, m_bytes.substr(c.param1, c.param2));
    case cmd::WriteUserData:
        if (c.param2 == 0 || c.param2 > 256 || c.param2 != c.data.size() || c.param1 > kSize
            || c.param2 > kSize - c.param1)
            return answer(c.command, result::InvalidParameter);
        m_bytes.replace(c.param1, c.param2, c.data);
        return answer(c.command, result::Success);
    case cmd::EraseUserData:
        m_bytes.assign(kSize, '\0');
        return answer(c.command, result::Success);
    case cmd::IoControl:
        if (!vexa01)
            return std::nullopt;
        if (c.param1 == 1)
            m_led = c.param2 != 0;
        else if (c.param1 == 64)
            m_relay0 = c.param2 != 0;
        else if (c.param1 == 65)
            m_relay1 = c.param2 != 0;
        else
            return answer(c.command, result::InvalidParameter);
        return answer(c.command, result::Success);
    default: return std::nullopt;
    }
}

} // namespace vexasim
