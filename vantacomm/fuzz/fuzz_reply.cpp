// The engine's reply handling on arbitrary bytes: every operation, with and
// without a key, fed in arbitrary pieces. Nothing may crash or hang.
#include "suite/files.h"
#include "vantacomm/operations.h"
#include "vantacomm/session.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A host that accepts every session callback and does nothing, always reporting the transport as
// open and returning a default CivilTime.
class Host final : public vantacomm::SessionHost {
public:
    void openTransport(const vantacomm::TransportSpec &) override {}
    bool transportIsOpen() const override { return true; }
    void send(std::string_view) override {}
    void monitor(std::string_view) override {}
    void viewChanged(const vantacomm::View &) override {}
    void beep(bool) override {}
    void ask(const vantacomm::Question &) override {}
    void endRun() override {}
    vantacomm::CivilTime localTime() const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    auto table = vantacomm::operationTable();
    // The first byte picks the operation and the low bit of the second whether a key is passed.
    const auto &info = table[data[0] % table.size()];
    bool keyed = data[1] & 1;
    std::vector<std::string> args = {"/com", "1", "9600", std::string(info.switchText), "1", "5", "f.txt",
                                     "f2.txt", "/ns"};
    if (keyed) {
        args.push_back("/key");
        args.push_back("k3y!");
    }
    Host host;
    suite::MemoryFiles files;
    // Gives f.txt one card record in memory, under the directory handed to the session.
    files.files["/p/f.txt"] = "0000000000000001;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;\r\n";
    vantacomm::Micros now = 0;
    vantacomm::Session session(vantacomm::CommandLine(args), "/p", host, files, now);
    // Timers run and the transport opens before any received bytes, so each operation is past its
    // start.
    now = 100000;
    session.handleTimers(now);
    session.transportOpened(now);
    // Chunks: a length byte, then that many bytes; a zero length lets time pass.
    std::size_t i = 2;
    while (i < size && !session.ended()) {
        // A length from 0 to 63, clamped below to the bytes left; a zero advances the clock three
        // seconds without input.
        std::size_t n = data[i++] % 64;
        if (n == 0) {
            now += 3000000;
            session.handleTimers(now);
            continue;
        }
        n = std::min(n, size - i);
        session.received(now, std::string_view(reinterpret_cast<const char *>(data + i), n));
        session.handleTimers(now);
        i += n;
    }
    return 0;
}
