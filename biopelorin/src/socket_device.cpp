// Socket back end of the device layer: each device object is a Unix-domain
// stream socket in the runtime folder, spoken to in the format of devwire.h.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "device.h"
#include "devwire.h"

namespace pelorin {

namespace {

// A device that does not answer within this time has failed the transfer.
constexpr int kTimeoutMs = 2000;



// Owns one connected socket; the descriptor is closed by close() or, failing that, by the
// destructor.
class SocketLink final : public DeviceLink {
public:
    explicit SocketLink(int fd) : m_fd(fd) {}
    ~SocketLink() override
    {
        // close() sets m_fd to -1 first, so the descriptor is never closed twice.
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool control(std::uint32_t code, const void *in, std::size_t inLen, void *transfer,
                 std::size_t transferLen, std::size_t *transferred) noexcept override
    {
        *transferred = 0;
        // After a broken or timed-out exchange the stream is out of step:
        // every later call fails until the device is closed.
        if (m_broken || m_fd < 0)
            return false;
        // These limits match wire::valid, so the device never drops the link over a header.
        // Rejected calls send nothing, so the link stays usable.
        if (inLen > wire::kMaxInput || transferLen > wire::kMaxTransfer ||
            (inLen && !in) || (transferLen && !transfer))
            return false;
        const TransferDirection dir = directionOf(code);
        wire::RequestHeader h;
        h.code = code;
        h.inLen = static_cast<std::uint32_t>(inLen);
        h.transferLen = static_cast<std::uint32_t>(transferLen);
        // Transfer bytes go out only for codes whose two low bits say ToDevice.
        h.sendLen = dir == TransferDirection::ToDevice ? h.transferLen : 0;
        std::uint8_t head[wire::kRequestHeader];
        wire::encode(h, head);
        // A partial send leaves the stream out of step, so the link is marked broken.
        if (!wire::sendAll(m_fd, head, sizeof head) ||
            !wire::sendAll(m_fd, static_cast<const std::uint8_t *>(in), inLen) ||
            !wire::sendAll(m_fd, static_cast<const std::uint8_t *>(transfer), h.sendLen))
            return fail();

        std::uint8_t reply[wire::kReplyHeader];
        if (!wire::recvAll(m_fd, reply, sizeof reply))
            return fail();
        const std::uint32_t status = wire::getU32(reply);
        const std::uint32_t count = wire::getU32(reply + 4);
        // A status above 1 or a count above the requested length means the stream cannot be
        // trusted.
        if (status > 1 || count > transferLen)
            return fail();
        // A clean failure carries no data, so the stream stays in step and the link is not marked
        // broken.
        if (status == 0)
            return false;
        // Only FromDevice replies carry data. For other codes, count just reports the bytes
        // handled.
        if (dir == TransferDirection::FromDevice &&
            !wire::recvAll(m_fd, static_cast<std::uint8_t *>(transfer), count))
            return fail();
        *transferred = count;
        return true;
    }

    bool close() noexcept override
    {
        const int fd = m_fd;
        m_fd = -1;
        // A second call finds -1 and returns false.
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    bool fail()
    {
        m_broken = true;
        return false;
    }

    int m_fd;
    bool m_broken = false;
};

class SocketBackend final : public DeviceBackend {
public:
    std::unique_ptr<DeviceLink> open(const char *name) noexcept override
    {
        try {
            const std::string path = runtimeFolder() + "/" + name;
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // The path must fit together with its terminating null, or the open fails.
            if (path.size() >= sizeof addr.sun_path)
                return nullptr;
            std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return nullptr;
            // Made before connect so that the link's destructor closes fd on every early return.
            auto link = std::make_unique<SocketLink>(fd);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
                return nullptr;
            // 2000 ms splits into 2 s and 0 µs. These timeouts make a silent device fail a send or
            // recv instead of blocking.
            timeval tv{kTimeoutMs / 1000, (kTimeoutMs % 1000) * 1000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            std::uint8_t greeting = wire::kBusy;
            // Any greeting other than 1, or no byte at all, counts as busy and yields null.
            if (!wire::recvAll(fd, &greeting, 1) || greeting != wire::kGranted)
                return nullptr; // held by another host
            return link;
        } catch (...) {
            return nullptr;
        }
    }
};

} // namespace

std::string runtimeFolder()
{
    // The first non-empty variable wins; the fallback folder depends on the user id.
    if (const char *dir = std::getenv("PELORIN_RUNTIME_DIR"); dir && *dir)
        return dir;
    if (const char *dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir)
        return std::string(dir) + "/pelorin";
    return "/tmp/pelorin-" + std::to_string(::getuid());
}

DeviceBackend &socketBackend()
{
    // Created on first use and shared by every caller for the life of the process.
    static SocketBackend backend;
    return backend;
}

} // namespace pelorin
