// Messages between the PC and a Sensa module: 0xF1, an ASCII body, two hex
// digits of checksum (byte sum of the body modulo 256, upper case), 0xF2.
// Requests carry "TTKK[,arguments]"; replies "TTKK,OK,data" or "TTKK,NG,ee".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskmimic {

inline constexpr char kStart = '\xF1';
inline constexpr char kEnd = '\xF2';

// Command types as they travel and as the program names them.
enum class CommandType : int { Read = 0, Write = 1, Exec = 2 };

std::uint8_t checksum(std::string_view body);
// The whole message for a body.
std::string encodeFrame(std::string_view body);
// "TTKK" for a type and code ("%02X%02X").
std::string commandHead(CommandType type, int code);

// Cuts the received byte stream into messages at each 0xF2. A message that
// grows past the buffer without an end byte is dropped (with a trace) and
// the bytes up to the next 0xF2 with it, never stored past the buffer.
class MessageSplitter {
public:
    static constexpr std::size_t kBufferSize = 430080;
    // The window's copy of one message holds this much; longer messages are
    // dropped with a trace.
    static constexpr std::size_t kMessageSize = 204800;

    explicit MessageSplitter(std::size_t bufferSize = kBufferSize, std::size_t messageSize = kMessageSize)
        : m_bufferSize(bufferSize), m_messageSize(messageSize) {}

    // Complete messages found in `bytes` (each from the start of its bytes
    // through its 0xF2). `trace` hears about dropped bytes.
    std::vector<std::string> feed(std::string_view bytes,
                                  const std::function<void(const std::string &)> &trace = {});
    void reset();
    std::size_t pending() const { return m_buffer.size(); }

private:
    std::size_t m_bufferSize;
    std::size_t m_messageSize;
    std::string m_buffer;
    bool m_overflow = false;
};

struct Reply {
    int type = -1;      // from the echoed TT (-1 when not hex)
    int code = -1;      // from the echoed KK
    bool ok = false;    // "OK"; false for "NG"
    std::string data;   // after "OK," (without checksum and end byte)
    std::string error;  // the two characters after "NG,"
    std::string body;   // from the character after 0xF1 through the checksum
};

enum class Rejection { None, NoStart, SeveralStarts, TooShort, UnknownStatus };

// A complete message as the window accepts it: exactly one 0xF1, the body
// from there on, "OK" or "NG" at offsets 5-6. The checksum is not verified.
std::optional<Reply> parseReply(std::string_view message, Rejection *why = nullptr);
const char *rejectionText(Rejection why);

// Printable form of a message for traces: bytes outside 0x20-0x7E as <XX>.
std::string printable(std::string_view bytes, std::size_t limit = 200);

} // namespace deskmimic
