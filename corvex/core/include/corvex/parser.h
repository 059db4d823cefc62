// The receive side of the module line: a byte-at-a-time state machine that
// finds the start code, tells the two packet variants apart by the second
// byte, collects the General header and data, and checks both sums. Every
// complete packet in what is fed is reported, whatever variant the user has
// selected; nothing is held back for a later call.
#pragma once

#include "corvex/packet.h"

#include <cstdint>
#include <string_view>

namespace corvex {

enum class ChecksumError { Header = 0, Data = 1 };

class ParserListener {
public:
    virtual ~ParserListener() = default;
    virtual void generalPacket(const Packet &packet) = 0;
    virtual void miniPacket(const MiniPacket &packet) = 0;
    // `header` holds the fields as received (its data too for a data error);
    // a Minimized frame's bytes 2 to 4 are its COMMAND, PARAM1 and PARAM2.
    virtual void checksumError(ChecksumError kind, const Packet &header, bool minimized) = 0;
    // A header that announces more data than a packet can hold: dropped,
    // and the parser hunts for the next start code.
    virtual void oversized(const Packet & /*header*/) {}
};

class PacketParser {
public:
    void feed(std::string_view bytes, ParserListener &listener);
    void reset();
    // Inside a packet (not hunting for a start code).
    bool inPacket() const { return m_state != State::Hunt; }

private:
    enum class State { Hunt, Second, Command, Param1, Param2, Size, Err, HeaderSum, Data, DataSum,
                       Mini2, Mini3, Mini4, Mini5 };
    void headerDone(ParserListener &listener);

    State m_state = State::Hunt;
    int m_count = 0;              // bytes of the current 4-byte field
    std::uint32_t m_value = 0;    // the field being shifted in
    std::uint32_t m_sum = 0;      // byte sum of the header fields received
    std::uint32_t m_size = 0;
    std::uint32_t m_headerSum = 0;
    Packet m_packet;
    MiniPacket m_mini{};
};

} // namespace corvex
