#include "corvex/parser.h"

#include <algorithm>

namespace corvex {

void PacketParser::reset()
{
    m_state = State::Hunt;
    m_count = 0;
    m_value = 0;
}

void PacketParser::headerDone(ParserListener &listener)
{
    if (m_size == 0) {
        m_state = State::Hunt;
        if (m_headerSum == m_sum)
            listener.generalPacket(m_packet);
        else
            listener.checksumError(ChecksumError::Header, m_packet, false);
    } else if (m_size > kMaxData) {
        m_state = State::Hunt;
        listener.oversized(m_packet);
    } else {
        m_packet.data.reserve(m_size);
        m_state = State::Data;
    }
}

void PacketParser::feed(std::string_view bytes, ParserListener &listener)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const std::uint8_t b = *p;
        switch (m_state) {
        case State::Hunt: {
            const auto *start = std::find(p, end, kStartCode);
            if (start == end)
                return;
            p = start + 1;
            m_state = State::Second;
            continue;
        }
        case State::Second:
            if (b == kMiniMark) {
                m_mini[0] = kStartCode;
                m_mini[1] = kMiniMark;
                m_state = State::Mini2;
                break;
            }
            m_packet.data.clear();
            m_sum = 0;
            m_count = 0;
            m_value = 0;
            m_state = State::Command;
            [[fallthrough]];
        case State::Command:
        case State::Param1:
        case State::Param2:
        case State::Size:
        case State::Err:
        case State::HeaderSum: {
            m_value = (m_value << 8) | b;
            if (m_state != State::HeaderSum)
                m_sum += b;
            if (++m_count < 4)
                break;
            const std::uint32_t v = m_value;
            m_count = 0;
            m_value = 0;
            switch (m_state) {
            case State::Command: m_packet.command = v; m_state = State::Param1; break;
            case State::Param1: m_packet.param1 = v; m_state = State::Param2; break;
            case State::Param2: m_packet.param2 = v; m_state = State::Size; break;
            case State::Size: m_size = v; m_state = State::Err; break;
            case State::Err: m_packet.errCode = v; m_state = State::HeaderSum; break;
            default: m_headerSum = v; headerDone(listener); break;
            }
            break;
        }
        case State::Data: {
            const std::size_t want = m_size - m_packet.data.size();
            const std::size_t take = std::min<std::size_t>(want, static_cast<std::size_t>(end - p));
            m_packet.data.append(reinterpret_cast<const char *>(p), take);
            p += take;
            if (m_packet.data.size() == m_size)
                m_state = State::DataSum;
            continue;
        }
        case State::DataSum:
            m_value = (m_value << 8) | b;
            if (++m_count == 4) {
                const std::uint32_t sum = m_value;
                m_count = 0;
                m_value = 0;
                m_state = State::Hunt;
                if (m_headerSum != m_sum)
                    listener.checksumError(ChecksumError::Header, m_packet, false);
                else if (sum != dataChecksum(m_packet.data))
                    listener.checksumError(ChecksumError::Data, m_packet, false);
                else
                    listener.generalPacket(m_packet);
            }
            break;
        case State::Mini2: m_mini[2] = b; m_state = State::Mini3; break;
        case State::Mini3: m_mini[3] = b; m_state = State::Mini4; break;
        case State::Mini4: m_mini[4] = b; m_state = State::Mini5; break;
        case State::Mini5:
            m_state = State::Hunt;
            m_mini[5] = b;
            if (miniChecksum(m_mini.data()) == b)
                listener.miniPacket(m_mini);
            else {
                Packet header;
                header.command = m_mini[2];
                header.param1 = m_mini[3];
                header.param2 = m_mini[4];
                listener.checksumError(ChecksumError::Header, header, true);
            }
            break;
        }
        ++p;
    }
}

} // namespace corvex
