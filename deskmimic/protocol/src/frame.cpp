#include "deskmimic/frame.h"
#include "deskmimic/hex.h"

#include <cstdio>

namespace deskmimic {

std::uint8_t checksum(std::string_view body)
{
    unsigned sum = 0;
    for (unsigned char c : body)
        sum += c;
    return static_cast<std::uint8_t>(sum & 0xFF);
}

std::string encodeFrame(std::string_view body)
{
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", checksum(body));
    std::string out;
    out.reserve(body.size() + 4);
    out += kStart;
    out += body;
    out += digits;
    out += kEnd;
    return out;
}

std::string commandHead(CommandType type, int code)
{
    char head[8];
    std::snprintf(head, sizeof head, "%02X%02X", static_cast<int>(type) & 0xFF, code & 0xFF);
    return head;
}

std::vector<std::string> MessageSplitter::feed(std::string_view bytes,
                                               const std::function<void(const std::string &)> &trace)
{
    std::vector<std::string> out;
    for (char c : bytes) {
        if (m_overflow) {
            // Everything up to the next end byte belongs to the dropped message.
            if (c == kEnd)
                m_overflow = false;
            continue;
        }
        m_buffer += c;
        if (c == kEnd) {
            if (m_buffer.size() > m_messageSize) {
                if (trace)
                    trace("dropped a message of " + std::to_string(m_buffer.size()) + " bytes (longer than "
                          + std::to_string(m_messageSize) + ")");
            } else {
                out.push_back(std::move(m_buffer));
            }
            m_buffer.clear();
        } else if (m_buffer.size() >= m_bufferSize) {
            if (trace)
                trace("dropped " + std::to_string(m_buffer.size()) + " bytes without an end byte");
            m_buffer.clear();
            m_overflow = true;
        }
    }
    return out;
}

void MessageSplitter::reset()
{
    m_buffer.clear();
    m_overflow = false;
}

std::optional<Reply> parseReply(std::string_view message, Rejection *why)
{
    auto reject = [&](Rejection r) -> std::optional<Reply> {
        if (why)
            *why = r;
        return std::nullopt;
    };
    std::size_t start = message.find(kStart);
    if (start == std::string_view::npos)
        return reject(Rejection::NoStart);
    if (message.find(kStart, start + 1) != std::string_view::npos)
        return reject(Rejection::SeveralStarts);
    std::string_view body = message.substr(start + 1);
    if (!body.empty() && body.back() == kEnd)
        body.remove_suffix(1);
    if (body.size() < 7)
        return reject(Rejection::TooShort);
    std::string_view status = body.substr(5, 2);
    Reply r;
    if (status == "OK")
        r.ok = true;
    else if (status != "NG")
        return reject(Rejection::UnknownStatus);
    r.type = hexPair(body.substr(0, 2));
    r.code = hexPair(body.substr(2, 2));
    r.body = std::string(body);
    // What follows "OK," or "NG," up to the two checksum digits.
    std::string_view rest = body.size() >= 8 ? body.substr(8) : std::string_view{};
    rest = rest.size() >= 2 ? rest.substr(0, rest.size() - 2) : std::string_view{};
    if (r.ok)
        r.data = std::string(rest);
    else
        r.error = std::string(rest.substr(0, 2));
    if (why)
        *why = Rejection::None;
    return r;
}

const char *rejectionText(Rejection why)
{
    switch (why) {
    case Rejection::None: return "accepted";
    case Rejection::NoStart: return "no start byte";
    case Rejection::SeveralStarts: return "more than one start byte";
    case Rejection::TooShort: return "too short for a status";
    case Rejection::UnknownStatus: return "status neither OK nor NG";
    }
    return "";
}

std::string printable(std::string_view bytes, std::size_t limit)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c <= 0x7E) {
            out += static_cast<char>(c);
        } else {
            char hex[6];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        }
    }
    if (bytes.size() > limit)
        out += "...(" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

} // namespace deskmimic
