// Byte format spoken over the socket between the library's socket back end
// and the substitute sensor program. All integers are 32-bit little-endian.
//
//   on connect, device -> host: 1 byte, 1 = device granted, 0 = busy
//   request, host -> device:    code, inLen, transferLen, sendLen, then inLen
//                               input bytes, then sendLen transfer bytes
//                               (sendLen is transferLen for codes that carry
//                               data to the device, else 0)
//   reply, device -> host:      status (1 done, 0 failed), transferred, then
//                               `transferred` bytes for codes that carry data
//                               from the device (none when failed)
//
// A side that receives anything outside these limits drops the connection.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>

namespace pelorin::wire {

// The whole of n bytes to or from a stream socket; false when the peer is
// gone or the socket fails.
inline bool sendAll(int fd, const std::uint8_t *p, std::size_t n)
{
    while (n > 0) {
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

inline bool recvAll(int fd, std::uint8_t *p, std::size_t n)
{
    while (n > 0) {
        const ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

inline constexpr std::uint8_t kGranted = 1;
inline constexpr std::uint8_t kBusy = 0;
inline constexpr std::size_t kRequestHeader = 16;
inline constexpr std::size_t kReplyHeader = 8;
inline constexpr std::uint32_t kMaxInput = 64;
inline constexpr std::uint32_t kMaxTransfer = 65536;

inline void putU32(std::uint8_t *p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline std::uint32_t getU32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

struct RequestHeader {
    std::uint32_t code = 0;
    std::uint32_t inLen = 0;
    std::uint32_t transferLen = 0;
    std::uint32_t sendLen = 0;
};

inline void encode(const RequestHeader &h, std::uint8_t out[kRequestHeader])
{
    putU32(out, h.code);
    putU32(out + 4, h.inLen);
    putU32(out + 8, h.transferLen);
    putU32(out + 12, h.sendLen);
}

inline RequestHeader decodeRequest(const std::uint8_t in[kRequestHeader])
{
    return {getU32(in), getU32(in + 4), getU32(in + 8), getU32(in + 12)};
}

// True when a request header is within the limits and self-consistent.
inline bool valid(const RequestHeader &h)
{
    return h.inLen <= kMaxInput && h.transferLen <= kMaxTransfer &&
           (h.sendLen == 0 || h.sendLen == h.transferLen);
}

} // namespace pelorin::wire
