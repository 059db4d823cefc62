// The rows of the packet trace: direction and the five header values of
// every General packet, as the list shows them.
#pragma once

#include "corvex/packet.h"

#include <array>
#include <deque>
#include <string>

namespace corvex {

using TraceRow = std::array<std::string, 6>;   // "SND"/"RCV", then "0x%x" each

TraceRow traceRow(bool sent, const Packet &packet);

// At most kMaxRows rows: a new row beyond them removes the first.
class TraceList {
public:
    static constexpr std::size_t kMaxRows = 1000;
    // True when the first row was removed to make room.
    bool add(TraceRow row);
    const std::deque<TraceRow> &rows() const { return m_rows; }
    void clear() { m_rows.clear(); }

private:
    std::deque<TraceRow> m_rows;
};

} // namespace corvex
