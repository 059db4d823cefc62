// Corvex's own engine wired to the simulated module in memory, for tests
// that run a whole exchange without a line.
#pragma once

#include "module.h"

#include "corvex/session.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Corvex's engine wired to the simulated module in memory.
struct Loop : corvex::SessionHost {
    vexasim::Module module;
    std::unique_ptr<corvex::Session> session;
    std::vector<std::string> messages;
    std::string pending;

    explicit Loop(vexasim::Faults faults, std::uint32_t type = 3, std::uint16_t firmware = 0x0120)
        : module({type, 115200, firmware, 0, 0}, std::move(faults))
    {
        session = std::make_unique<corvex::Session>(corvex::Settings{type, 1, 115200, corvex::Protocol::General}, *this, 0);
    }
    bool openPort(int, int) override { return true; }
    void closePort() override {}
    void write(std::string_view bytes) override { pending += bytes; }
    bool setRts(bool) override { return true; }
    void message(corvex::MessageKind, const std::string &t) override { messages.push_back(t); }
    void saveSettings(const corvex::Settings &) override {}
    void viewChanged() override {}
    corvex::CivilTime localTime() const override { return {}; }

    void connect()
    {
        session->connectClicked(0);
        run();
    }
    template <class F, class Action>
    void act(Action &&action)
    {
        session->act<F>(0, std::forward<Action>(action));
        run();
    }
    std::string lastMessage() const { return messages.empty() ? "" : messages.back(); }

    // Carries bytes both ways until the line is quiet.
    void run()
    {
        while (!pending.empty()) {
            std::string out;
            out.swap(pending);
            std::string back;
            for (const auto &e : module.receive(out, 115200))
                back += e.bytes;
            session->received(0, back);
        }
    }
};

} // namespace
