#include "corvex/packet.h"

namespace corvex {

namespace {

std::uint32_t byteSum(std::uint32_t v)
{
    return (v >> 24) + ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
}

void put32(std::string &out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

std::size_t sentSize(const Packet &p) { return p.data.size() < kMaxData ? p.data.size() : kMaxData; }

} // namespace

std::uint32_t headerChecksum(const Packet &p)
{
    return byteSum(p.command) + byteSum(p.param1) + byteSum(p.param2)
         + byteSum(static_cast<std::uint32_t>(sentSize(p))) + byteSum(p.errCode);
}

std::uint32_t dataChecksum(std::string_view data)
{
    std::uint32_t sum = 0;
    for (unsigned char c : data)
        sum += c;
    return sum;
}

std::string encode(const Packet &p)
{
    const std::size_t n = sentSize(p);
    std::string out;
    out.reserve(kHeaderSize + (n ? n + 4 : 0));
    out.push_back(static_cast<char>(kStartCode));
    put32(out, p.command);
    put32(out, p.param1);
    put32(out, p.param2);
    put32(out, static_cast<std::uint32_t>(n));
    put32(out, p.errCode);
    put32(out, headerChecksum(p));
    if (n) {
        std::string_view data(p.data.data(), n);
        out.append(data);
        put32(out, dataChecksum(data));
    }
    return out;
}

std::uint8_t miniChecksum(const std::uint8_t *first5)
{
    unsigned sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += first5[i];
    return static_cast<std::uint8_t>(sum);
}

MiniPacket makeMini(std::uint8_t command, std::uint8_t param1, std::uint8_t param2)
{
    MiniPacket m{kStartCode, kMiniMark, command, param1, param2, 0};
    m[5] = miniChecksum(m.data());
    return m;
}

} // namespace corvex
