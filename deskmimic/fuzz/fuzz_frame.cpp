// Bytes from the module: cut into messages, each parsed as a reply, and the
// link core fed with them, including an upload in progress; each accepted
// reply read by every layout.
#include "deskmimic/commands.h"
#include "deskmimic/frame.h"
#include "deskmimic/link.h"
#include "deskmimic/replies.h"

#include <cstddef>
#include <cstdint>

namespace {
struct NullHost : deskmimic::LinkHost {
    void write(const std::string &) override {}
    void replyReceived(const deskmimic::Reply &r, deskmimic::Micros) override
    {
        (void)deskmimic::userInfoEntries(r.data);
        (void)deskmimic::parseMatchResult(r.code, r.data);
        (void)deskmimic::parsePacket(r.data);
        (void)deskmimic::parseUploadedTemplate(r.data);
        (void)deskmimic::parseImage(r.data);
        (void)deskmimic::readValueText(r.code, r.data);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    deskmimic::MessageSplitter splitter(4096, 2048);
    for (const auto &m : splitter.feed(bytes))
        (void)deskmimic::parseReply(m);
    (void)deskmimic::parseReply(bytes);

    NullHost host;
    deskmimic::Link link(host);
    link.startUpload(deskmimic::exec::UploadUser, "1234");
    std::size_t half = size / 2;
    link.received(0, bytes.substr(0, half));
    link.handleTimers(deskmimic::kChainPause);
    link.received(deskmimic::kChainPause, bytes.substr(half));
    link.handleTimers(2 * deskmimic::kChainPause);
    return 0;
}
