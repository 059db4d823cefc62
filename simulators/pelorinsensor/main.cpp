// pelorinsensor: a substitute for the USB fingerprint sensor. Serves one
// device object, a Unix-domain socket named Pl2Usb-<n> in the runtime
// folder, and plays a finger placement from image files. See README.md.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "devwire.h"
#include "sensor_core.h"

using namespace pelorinsensor;
namespace wire = pelorin::wire;

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

const char *kUsage =
    "usage: pelorinsensor [options] [finger.pgm|finger.raw ...]\n"
    "Serves the device object Pl2Usb-<n> (a Unix-domain socket) for the fingerprint library.\n"
    "Without files a built-in finger is played.\n"
    "  --device N              device number, 0 to 119 (default 0)\n"
    "  --runtime-dir DIR       folder of the device object (default: $PELORIN_RUNTIME_DIR,\n"
    "                          else $XDG_RUNTIME_DIR/pelorin, else /tmp/pelorin-<uid>)\n"
    "  --usb11                 report USB 1.1 operation (default USB 2.0)\n"
    "  --reference E           exposure byte at which a finger comes back unchanged (default 200)\n"
    "  --too-dark              the finger is seen but never gets bright enough (an eighth of\n"
    "                          the light over a faint glow)\n"
    "  --dark-frames N         frames without a finger before each placement (default 5)\n"
    "  --finger-frames N       frames each finger stays on the sensor (default 40; 0: the first stays)\n"
    "  --once                  play every placement once, then stay dark\n"
    "  --short-frame N[:B]     frame N delivers B bytes instead of 158400 (default 4000)\n"
    "  --fail-transfer N       the first image read of frame N fails\n"
    "  --fail-command C[:K]    writes of command code C (e.g. 0x6D) fail, K times (default always)\n"
    "  --fail-reset            the pipe reset fails\n"
    "  -v, --verbose           trace every control call on standard error\n";

bool parseInt(const char *s, long lo, long hi, long &out)
{
    if (!s || !*s)
        return false;
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// "N" or "N:M"
bool parsePair(const char *s, long &first, long &second, bool &hasSecond, long hi2)
{
    std::string text = s ? s : "";
    const auto colon = text.find(':');
    hasSecond = colon != std::string::npos;
    if (!parseInt(text.substr(0, colon).c_str(), 0, 0xFFFFFF, first))
        return false;
    return !hasSecond || parseInt(text.substr(colon + 1).c_str(), 0, hi2, second);
}

std::string defaultRuntimeFolder()
{
    if (const char *d = std::getenv("PELORIN_RUNTIME_DIR"); d && *d)
        return d;
    if (const char *d = std::getenv("XDG_RUNTIME_DIR"); d && *d)
        return std::string(d) + "/pelorin";
    return "/tmp/pelorin-" + std::to_string(::getuid());
}



// Whether the host at the other end has closed its side.
bool hostGone(int fd)
{
    std::uint8_t b;
    const ssize_t k = ::recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
    return k == 0 || (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Serves one request; false when the host is gone or broke the format.
bool serveRequest(int fd, SensorCore &core)
{
    std::uint8_t head[wire::kRequestHeader];
    if (!wire::recvAll(fd, head, sizeof head))
        return false;
    const wire::RequestHeader h = wire::decodeRequest(head);
    if (!wire::valid(h))
        return false;
    std::vector<std::uint8_t> in(h.inLen), transfer(h.sendLen);
    if (!wire::recvAll(fd, in.data(), in.size()) || !wire::recvAll(fd, transfer.data(), transfer.size()))
        return false;
    const SensorCore::Reply r =
        core.control(h.code, in.data(), in.size(), h.sendLen ? transfer.data() : nullptr,
                     h.transferLen);
    std::uint8_t reply[wire::kReplyHeader];
    const std::uint32_t count = r.ok ? static_cast<std::uint32_t>(r.data.size()) : 0;
    wire::putU32(reply, r.ok ? 1 : 0);
    wire::putU32(reply + 4, count);
    return wire::sendAll(fd, reply, sizeof reply) && wire::sendAll(fd, r.data.data(), count);
}

} // namespace

int main(int argc, char **argv)
{
    SensorConfig config;
    long device = 0;
    std::string runtimeDir = defaultRuntimeFolder();
    bool verbose = false;
    std::vector<std::string> files;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        long v = 0, w = 0;
        bool hasSecond = false;
        auto bad = [&] {
            std::cerr << "pelorinsensor: bad value for " << a << "\n" << kUsage;
            return 2;
        };
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--device") {
            if (!parseInt(next, 0, 119, device))
                return bad();
            ++i;
        } else if (a == "--runtime-dir") {
            if (!next || !*next)
                return bad();
            runtimeDir = next;
            ++i;
        } else if (a == "--usb11") {
            config.usb20 = false;
        } else if (a == "--reference") {
            if (!parseInt(next, 1, 255, v))
                return bad();
            config.reference = static_cast<int>(v);
            ++i;
        } else if (a == "--too-dark") {
            makeTooDark(config);
        } else if (a == "--dark-frames") {
            if (!parseInt(next, 0, 1000000, v))
                return bad();
            config.darkFrames = static_cast<int>(v);
            ++i;
        } else if (a == "--finger-frames") {
            if (!parseInt(next, 0, 1000000, v))
                return bad();
            config.fingerFrames = static_cast<int>(v);
            ++i;
        } else if (a == "--once") {
            config.once = true;
        } else if (a == "--short-frame") {
            if (!parsePair(next, v, w, hasSecond, 1 << 20) || v < 1)
                return bad();
            config.frameBytes[static_cast<int>(v)] = hasSecond ? static_cast<std::uint32_t>(w) : 4000;
            ++i;
        } else if (a == "--fail-transfer") {
            if (!parseInt(next, 1, 0xFFFFFF, v))
                return bad();
            config.failedReads.insert(static_cast<int>(v));
            ++i;
        } else if (a == "--fail-command") {
            if (!parsePair(next, v, w, hasSecond, 1000000) || v > 255)
                return bad();
            config.failedCommands[static_cast<int>(v)] = hasSecond ? static_cast<int>(w) : -1;
            ++i;
        } else if (a == "--fail-reset") {
            config.failReset = true;
        } else if (a == "-v" || a == "--verbose") {
            verbose = true;
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "pelorinsensor: unknown option " << a << "\n" << kUsage;
            return 2;
        } else {
            files.push_back(a);
        }
    }

    std::vector<FingerImage> fingers;
    for (const std::string &f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            std::cerr << "pelorinsensor: cannot read " << f << "\n";
            return 1;
        }
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        std::string error;
        FingerImage img = parseFinger(bytes, &error);
        if (img.empty()) {
            std::cerr << "pelorinsensor: " << f << ": " << error << "\n";
            return 1;
        }
        fingers.push_back(std::move(img));
    }

    SensorCore core(config, std::move(fingers));
    if (verbose)
        core.trace = [](const std::string &t) { std::cerr << "pelorinsensor: " << t << "\n"; };

    ::mkdir(runtimeDir.c_str(), 0700);
    const std::string path = runtimeDir + "/Pl2Usb-" + std::to_string(device);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        std::cerr << "pelorinsensor: path too long: " << path << "\n";
        return 1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Another sensor program may serve this device already; a socket file
    // nobody answers on is left over from an earlier run.
    if (const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); probe >= 0) {
        const bool served =
            ::connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        ::close(probe);
        if (served) {
            std::cerr << "pelorinsensor: " << path << " is served by another program\n";
            return 1;
        }
    }
    ::unlink(path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 4) != 0) {
        std::cerr << "pelorinsensor: cannot serve " << path << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    struct sigaction sa{};
    sa.sa_handler = onSignal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::cout << "pelorinsensor: serving " << path << std::endl;

    int host = -1;
    while (!g_stop) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {host, POLLIN, 0}};
        const int n = ::poll(fds, host >= 0 ? 2 : 1, 500);
        if (n <= 0)
            continue;
        auto release = [&] {
            ::close(host);
            host = -1;
            core.hostClosed();
            if (verbose)
                std::cerr << "pelorinsensor: host closed the device\n";
        };
        if (host >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (!serveRequest(host, core))
                release();
        }
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // A host that has just closed may not have been noticed yet.
                if (host >= 0 && hostGone(host))
                    release();
                const std::uint8_t greeting = host < 0 ? wire::kGranted : wire::kBusy;
                if (wire::sendAll(fd, &greeting, 1) && host < 0) {
                    host = fd;
                    if (verbose)
                        std::cerr << "pelorinsensor: host opened the device\n";
                } else {
                    ::close(fd);
                }
            }
        }
    }
    if (host >= 0)
        ::close(host);
    ::close(listener);
    ::unlink(path.c_str());
    return 0;
}
