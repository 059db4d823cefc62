#include "corvex/trace.h"

#include <cstdio>

namespace corvex {

namespace {
std::string hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}
} // namespace

TraceRow traceRow(bool sent, const Packet &p)
{
    return {sent ? "SND" : "RCV", hex(p.command), hex(p.param1), hex(p.param2),
            hex(static_cast<std::uint32_t>(p.data.size())), hex(p.errCode)};
}

bool TraceList::add(TraceRow row)
{
    m_rows.push_back(std::move(row));
    if (m_rows.size() <= kMaxRows)
        return false;
    m_rows.pop_front();
    return true;
}

} // namespace corvex
