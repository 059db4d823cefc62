// A session host for the core's tests: it keeps every write, message and
// question, opens any port and tells a fixed local time.
#pragma once

#include "corvex/commands.h"
#include "corvex/packet.h"
#include "corvex/session.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvex::testsupport {

struct RecordingHost : SessionHost {
    std::vector<std::string> writes;
    std::vector<std::pair<MessageKind, std::string>> messages;
    std::vector<Prompt> prompts;

    bool openPort(int, int) override { return true; }
    void closePort() override {}
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }
    bool setRts(bool) override { return true; }
    void message(MessageKind k, const std::string &t) override { messages.emplace_back(k, t); }
    void ask(const Prompt &p) override { prompts.push_back(p); }
    void saveSettings(const Settings &) override {}
    void viewChanged() override {}
    CivilTime localTime() const override { return {2026, 3, 2, 14, 5, 9}; }
};

// A session connected to a module of the given type (General protocol,
// 115200), with the bytes and messages of connecting cleared, for the tests
// of one operation family `F`.
template <class F>
struct ConnectedSession {
    RecordingHost host;
    Session session;

    explicit ConnectedSession(std::uint32_t type = 4) : session(Settings{type, 1, 115200, Protocol::General}, host, 0)
    {
        session.connectClicked(0);
        Packet connected;
        connected.command = cmd::Connect;
        connected.param1 = 1;
        feed(connected);
        host.writes.clear();
        host.messages.clear();
    }
    F &family() { return *session.family<F>(); }
    template <class A>
    void act(A &&a)
    {
        session.act<F>(0, [&](F &f, Context &c) { a(f, c); });
    }
    void feed(const Packet &p) { session.received(0, encode(p)); }
    std::string lastMessage() const { return host.messages.empty() ? "" : host.messages.back().second; }
    std::string lastWrite() const { return host.writes.empty() ? "" : host.writes.back(); }
};

} // namespace corvex::testsupport
