// The user and master lists on any page contents: the input is cut into
// replies (a page word, a length, the data) fed to a session reading the
// list, for a paged model of each line and a one-reply model. Nothing is
// read outside the replies, and the list never grows past what arrived.
#include "corvex/operations/database.h"
#include "corvex/session.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace corvex;

namespace {

struct Host : SessionHost {
    bool openPort(int, int) override { return true; }
    void closePort() override {}
    void write(std::string_view) override {}
    bool setRts(bool) override { return true; }
    void message(MessageKind, const std::string &) override {}
    void saveSettings(const Settings &) override {}
    void viewChanged() override {}
    CivilTime localTime() const override { return {2026, 1, 1, 0, 0, 0}; }
};

Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t param2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = param2;
    p.data = std::move(data);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    for (std::uint32_t type : {2u, 3u, 4u, 0x3030u}) {
        Host host;
        Session session(Settings{type, 1, 115200, Protocol::General}, host, 0);
        session.connectClicked(0);
        session.received(0, encode(reply(cmd::Connect, 1)));
        session.act<DatabaseFamily>(0, [](DatabaseFamily &d, Context &c) { d.list(c); });
        std::size_t at = 0;
        std::size_t arrived = 0;
        while (at + 3 <= size) {
            const std::uint32_t page = data[at] | data[at + 1] << 8;
            const std::size_t length = data[at + 2] * 16u;
            at += 3;
            const std::size_t take = std::min(length, size - at);
            const std::string bytes(reinterpret_cast<const char *>(data + at), take);
            at += take;
            arrived += take;
            const DatabaseFamily *db = session.family<DatabaseFamily>();
            const std::uint32_t command =
                db->serves(cmd::MasterListPage) ? cmd::MasterListPage : cmd::FingerprintListPage;
            session.received(0, encode(reply(command, page & 0x8000 ? 2 : 1, page & 0x7FFF, bytes)));
        }
        if (session.family<DatabaseFamily>()->rows().size() > arrived / 10)
            __builtin_trap();
    }
    return 0;
}
