// A window and a link for the exchange, on a fake clock.
#pragma once

#include "paramedit/q2form.h"
#include "vantaconfig2/exchange.h"

#include <string>
#include <vector>

namespace fake {

using namespace vantaconfig2;

struct Sent {
    Micros at;
    std::string line;
};

class Host final : public ExchangeHost {
public:
    Host()
    {
        window.controls = paramedit::q2::defaults();
        window.controls.set(paramedit::q2::kPc, 1);
        window.controls.set(paramedit::q2::kCollector, 5);
    }
    void send(std::string_view bytes) override { wire.push_back({*clock, std::string(bytes)}); }
    bool linkOpen() const override { return open; }
    Form form() const override { return window; }
    void apply(const FormChange &change) override { applyChange(window, change); }
    void progressChanged(const Progress &p) override { progress = p; }
    void log(std::string_view text) override { logs.emplace_back(text); }
    void ask(const Question &q) override { questions.push_back(q); }
    void closeLink() override
    {
        open = false;
        ++closed;
    }

    Micros *clock = nullptr;
    bool open = true;
    int closed = 0;
    Form window;
    Progress progress;
    std::vector<Sent> wire;
    std::vector<std::string> logs;
    std::vector<Question> questions;
};

// The exchange with its host and clock; `run` moves the clock through
// every deadline up to a time.
struct Harness {
    explicit Harness(Link link)
        : exchange(host, link)
    {
        host.clock = &now;
    }
    void until(Micros t)
    {
        while (auto d = exchange.nextDeadline()) {
            if (*d > t)
                break;
            now = *d;
            exchange.handleTimers(now);
        }
        now = t;
    }
    void ms(Micros m) { until(now + m * kMs); }
    void reply(const std::string &bytes) { exchange.received(now, bytes); }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> v;
        for (const auto &s : host.wire)
            v.push_back(s.line);
        return v;
    }
    std::vector<Micros> times() const
    {
        std::vector<Micros> v;
        for (const auto &s : host.wire)
            v.push_back(s.at);
        return v;
    }

    Micros now = 0;
    Host host;
    Exchange exchange;
};

} // namespace fake
