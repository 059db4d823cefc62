// The host side of the module link, without I/O: requests go out framed
// through the host, received bytes come in stamped with a time in
// microseconds, replies that the window accepts go back to the host. It
// keeps the one pending delayed request (the 500 ms pause before the next
// packet of an upload, the next record of a download, a chained image
// request) and asks for the next packet of a multi-packet upload itself.
#pragma once

#include "deskmimic/frame.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace deskmimic {

using Micros = std::int64_t;
inline constexpr Micros kChainPause = 500'000;
// The longest body a request may have.
inline constexpr std::size_t kMaxRequestBody = 20478;

class LinkHost {
public:
    virtual ~LinkHost() = default;
    // One whole message to write to the port.
    virtual void write(const std::string &frame) = 0;
    // A reply the window accepts ("OK" or "NG").
    virtual void replyReceived(const Reply &reply, Micros now) = 0;
};

enum class TraceKind { Sent, Received, Dropped };

class Link {
public:
    explicit Link(LinkHost &host) : m_host(host) {}

    void setTrace(std::function<void(TraceKind, const std::string &)> trace) { m_trace = std::move(trace); }

    // Frames and writes a body now. False (and nothing written) when the body
    // holds a start, end or zero byte or is longer than a request may be.
    bool send(std::string_view body);
    // Sends a body `delay` after `now`, replacing a pending one.
    void sendAfter(Micros now, Micros delay, std::string body);
    void cancelPending();
    bool pending() const { return m_pending.has_value(); }

    // A multi-packet upload: codes 19 and 31 with the user's ID, 20, 22 and
    // 32 without. Each packet with more flag "1" is followed 500 ms later by
    // the same code with "OK" (and the ID); a packet with flag "0" or an NG
    // ends it.
    bool startUpload(int code, const std::string &id = {});
    bool uploading() const { return m_uploadCode >= 0; }
    void stopUpload();

    void received(Micros now, std::string_view bytes);
    std::optional<Micros> nextDeadline() const;
    void handleTimers(Micros now);

    // Forgets partial messages, uploads and pending requests (port reopened).
    void reset();

private:
    void trace(TraceKind kind, const std::string &text);
    void accept(const std::string &message, Micros now);

    LinkHost &m_host;
    std::function<void(TraceKind, const std::string &)> m_trace;
    MessageSplitter m_splitter;
    struct Pending {
        Micros due;
        std::string body;
    };
    std::optional<Pending> m_pending;
    int m_uploadCode = -1;
    std::string m_uploadId;
};

} // namespace deskmimic
