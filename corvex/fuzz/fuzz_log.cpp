// The event log on any bytes: as reply data of both log protocols fed to the
// engine (counts that disagree with the data, blocks out of order) and as
// records formatted for the ".log" file.
#include "corvex/commands.h"
#include "corvex/logrecords.h"
#include "corvex/operations/log.h"
#include "corvex/session.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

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
    CivilTime localTime() const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    (void)formatLogFile(bytes);
    if (size >= kLogRecordSize)
        (void)formatLogRecord(std::string_view(bytes).substr(0, kLogRecordSize));

    Host host;
    // Both lines: a Vexa01-HV for odd sizes, a Vexa10-LV for even ones.
    Session session(Settings{size % 2 ? 4u : 3u}, host, 0);
    session.connectClicked(0);
    Packet connected;
    connected.command = cmd::Connect;
    connected.param1 = 1;
    session.received(0, encode(connected));
    session.act<LogFamily>(0, [](LogFamily &l, Context &c) { l.read(c, LogFamily::All, 0); });
    // The input split into replies: two control bytes, then a piece of data.
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t control = data[at];
        const std::size_t length = std::min<std::size_t>(size - at - 2, static_cast<std::size_t>(data[at + 1]) * 32);
        Packet p;
        p.command = control & 1 ? cmd::ReadLogBlock : cmd::GetLog;
        p.param1 = control & 2 ? 1 : (control & 4 ? 0xFFFF : control >> 4);
        p.param2 = control & 8 ? static_cast<std::uint32_t>(length / kLogRecordSize) : control;
        p.data = bytes.substr(at + 2, length);
        session.received(0, encode(p));
        at += 2 + length;
    }
    const LogFamily *log = session.family<LogFamily>();
    if (log->recordCount() > kLogCapacity)
        __builtin_trap();
    (void)log->fileText();
    return 0;
}
