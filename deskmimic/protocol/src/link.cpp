#include "deskmimic/link.h"

#include "deskmimic/commands.h"

namespace deskmimic {

bool Link::send(std::string_view body)
{
    if (body.size() > kMaxRequestBody || body.find_first_of(std::string_view("\xF1\xF2\0", 3)) != std::string_view::npos) {
        trace(TraceKind::Dropped, "request not sent: " + printable(body));
        return false;
    }
    std::string frame = encodeFrame(body);
    trace(TraceKind::Sent, printable(frame));
    m_host.write(frame);
    return true;
}

void Link::sendAfter(Micros now, Micros delay, std::string body)
{
    m_pending = Pending{now + delay, std::move(body)};
}

void Link::cancelPending()
{
    m_pending.reset();
}

bool Link::startUpload(int code, const std::string &id)
{
    bool withId = code == exec::UploadUser || code == exec::UploadUserCompatible;
    std::string body = withId ? requestBody(CommandType::Exec, code, {id}) : requestBody(CommandType::Exec, code);
    m_uploadCode = code;
    m_uploadId = withId ? id : std::string();
    if (!send(body)) {
        stopUpload();
        return false;
    }
    return true;
}

void Link::stopUpload()
{
    m_uploadCode = -1;
    m_uploadId.clear();
}

void Link::received(Micros now, std::string_view bytes)
{
    auto messages = m_splitter.feed(bytes, [this](const std::string &why) { trace(TraceKind::Dropped, why); });
    for (const auto &m : messages)
        accept(m, now);
}

void Link::accept(const std::string &message, Micros now)
{
    Rejection why;
    auto reply = parseReply(message, &why);
    if (!reply) {
        trace(TraceKind::Dropped, std::string(rejectionText(why)) + ": " + printable(message));
        return;
    }
    trace(TraceKind::Received, printable(message));
    if (m_uploadCode >= 0 && reply->type == static_cast<int>(CommandType::Exec) && reply->code == m_uploadCode) {
        if (reply->ok && !reply->data.empty() && reply->data[0] == '1') {
            std::vector<std::string> args{"OK"};
            if (!m_uploadId.empty())
                args.push_back(m_uploadId);
            sendAfter(now, kChainPause, requestBody(CommandType::Exec, m_uploadCode, args));
        } else {
            stopUpload();
        }
    }
    m_host.replyReceived(*reply, now);
}

std::optional<Micros> Link::nextDeadline() const
{
    if (m_pending)
        return m_pending->due;
    return std::nullopt;
}

void Link::handleTimers(Micros now)
{
    if (m_pending && now >= m_pending->due) {
        std::string body = std::move(m_pending->body);
        m_pending.reset();
        send(body);
    }
}

void Link::reset()
{
    m_splitter.reset();
    m_pending.reset();
    stopUpload();
}

void Link::trace(TraceKind kind, const std::string &text)
{
    if (m_trace)
        m_trace(kind, text);
}

} // namespace deskmimic
