// A session host for the core's tests: it keeps every write, message and
// question, opens any port and tells a fixed local time.
#pragma once

#include "corvex/session.h"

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

} // namespace corvex::testsupport
