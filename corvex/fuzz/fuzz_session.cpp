// The tool's engine on any bytes from the module: connected to a Vexa01-line
// module whose firmware reports finger indexes, with an enrolment and a
// master-mode probe under way, so that every reply handler reads whatever
// data the bytes carry. Nothing may read outside what was received.
#include "corvex/operations/enrolment.h"
#include "corvex/operations/master.h"
#include "corvex/session.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

struct Host : corvex::SessionHost {
    bool openPort(int, int) override { return true; }
    void closePort() override {}
    void write(std::string_view) override {}
    bool setRts(bool) override { return true; }
    void message(corvex::MessageKind, const std::string &) override {}
    void saveSettings(const corvex::Settings &) override {}
    void viewChanged() override {}
    corvex::CivilTime localTime() const override { return {}; }
};

corvex::Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t p2 = 0)
{
    corvex::Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = p2;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace corvex;
    Host host;
    Session s(Settings{4, 1, 9600, Protocol::General}, host, 0);
    s.connectClicked(0);
    s.received(1, encode(reply(cmd::Connect, 1, 3)));
    s.received(2, encode(reply(cmd::GetDeviceInfo, 1, 4)));
    s.received(3, encode(reply(cmd::GetFirmwareVersion, 1, 0x0155)));
    s.act<MasterFamily>(4, [](MasterFamily &m, Context &c) { m.click(c); });
    s.act<EnrolmentFamily>(5, [](EnrolmentFamily &e, Context &c) { e.click(c); });
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    s.received(10, bytes.substr(0, cut));
    s.handleTimers(1'000'000);
    s.received(1'000'010, bytes.substr(cut));
    return 0;
}
