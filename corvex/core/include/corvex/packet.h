// The two packet variants on the module's serial line. A General packet is a
// 25-byte header (start code 0x7E, five 32-bit fields sent most significant
// byte first, the byte sum of those 20 bytes) optionally followed by data and
// the data's byte sum; a Minimized packet is six bytes: 0x7E 0x5A, command,
// two parameter bytes and the low byte of the sum of the first five.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvex {

constexpr std::uint8_t kStartCode = 0x7E;
constexpr std::uint8_t kMiniMark = 0x5A;
constexpr std::size_t kHeaderSize = 25;
constexpr std::size_t kMiniSize = 6;
constexpr std::size_t kMaxData = 65536;   // the data area of a packet

// ERR CODE values of General replies.
constexpr std::uint32_t kErrChecksum = 2;       // the module saw a bad checksum in the command
constexpr std::uint32_t kErrUnknownCommand = 5;

struct Packet {
    std::uint32_t command = 0;
    std::uint32_t param1 = 0;   // in replies the ResultCode
    std::uint32_t param2 = 0;
    std::uint32_t errCode = 0;
    std::string data;           // DATA SIZE is data.size()

    std::uint32_t result() const { return param1; }
    bool operator==(const Packet &) const = default;
};

using MiniPacket = std::array<std::uint8_t, kMiniSize>;

// Byte sum of the 20 header bytes after the start code.
std::uint32_t headerChecksum(const Packet &p);
std::uint32_t dataChecksum(std::string_view data);
// The frame on the wire: 25 bytes, or 29 + N with data. At most kMaxData
// data bytes are sent; builders never give more.
std::string encode(const Packet &p);

MiniPacket makeMini(std::uint8_t command, std::uint8_t param1, std::uint8_t param2);
std::uint8_t miniChecksum(const std::uint8_t *first5);
inline std::string toBytes(const MiniPacket &m) { return std::string(m.begin(), m.end()); }

} // namespace corvex
