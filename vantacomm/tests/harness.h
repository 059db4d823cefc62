// A fake shell for the engine: records what goes out, plays the clock.
#pragma once

#include "suite/files.h"
#include "vantacomm/session.h"

#include <memory>
#include <string>
#include <vector>

namespace vantacomm::fake {

class FakeHost final : public SessionHost {
public:
    void openTransport(const TransportSpec &s) override { opened.push_back(s); open = openSucceeds; }
    bool transportIsOpen() const override { return open; }
    void send(std::string_view bytes) override { wire += bytes; sends.emplace_back(bytes); }
    void monitor(std::string_view line) override { monitorLines.emplace_back(line); }
    void viewChanged(const View &v) override { view = v; ++viewChanges; }
    void beep(bool error) override { beeps.push_back(error); }
    void ask(const Question &q) override { questions.push_back(q); }
    void endRun() override { ended = true; }
    CivilTime localTime() const override { return clock; }

    std::vector<TransportSpec> opened;
    bool openSucceeds = true;
    bool open = false;
    std::string wire;
    std::vector<std::string> sends;
    std::vector<std::string> monitorLines;
    View view;
    int viewChanges = 0;
    std::vector<bool> beeps;
    std::vector<Question> questions;
    bool ended = false;
    CivilTime clock{2026, 2, 3, 9, 5, 7};
};

// One run of the engine on a fake clock (microseconds).
struct EngineRun {
    explicit EngineRun(std::vector<std::string> args, std::string folder = "/opt/vanta")
        : folder(folder)
    {
        session = std::make_unique<Session>(CommandLine(std::move(args)), folder, host, files, now);
    }

    // Moves the clock to `t`, firing every timer due on the way.
    void until(Micros t)
    {
        while (auto next = session->nextDeadline()) {
            if (*next > t)
                break;
            now = std::max(now, *next);
            session->handleTimers(now);
        }
        now = std::max(now, t);
    }
    void advance(Micros d) { until(now + d); }
    void ms(long d) { advance(d * kMillisecond); }

    // Runs to the point where the transport is open and the first line sent.
    void start()
    {
        until(100 * kMillisecond);
        session->transportOpened(now);
    }
    void reply(std::string_view bytes)
    {
        session->received(now, bytes);
        session->handleTimers(now);
    }
    // The wire since the last call.
    std::string takeWire()
    {
        std::string w = host.wire;
        host.wire.clear();
        return w;
    }
    std::string info() const
    {
        auto it = files.files.find(folder + "/info.txt");
        return it == files.files.end() ? "" : it->second;
    }

    std::string folder;
    FakeHost host;
    suite::MemoryFiles files;
    Micros now = 0;
    std::unique_ptr<Session> session;
};

} // namespace vantacomm::fake
