// Any bytes from the collector, on either link, while a tab is read and
// written: nothing may crash or read out of bounds.
#include "paramedit/q2form.h"
#include "vantaconfig2/exchange.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace vantaconfig2;

class Host final : public ExchangeHost {
public:
    Host() { window.controls = paramedit::q2::defaults(); }
    void send(std::string_view) override {}
    bool linkOpen() const override { return true; }
    Form form() const override { return window; }
    void apply(const FormChange &change) override { applyChange(window, change); }
    void progressChanged(const Progress &) override {}
    void log(std::string_view) override {}
    void ask(const Question &) override {}
    void closeLink() override {}
    Form window;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::string_view bytes(reinterpret_cast<const char *>(data) + 2, size - 2);
    Host host;
    Exchange exchange(host, data[0] & 1 ? Link::Tcp : Link::Serial);
    auto op = static_cast<Operation>(1 + (data[1] >> 1) % 9);
    Micros now = 0;
    if (data[1] & 1)
        exchange.write(now, op);
    else
        exchange.read(now, op);
    exchange.answer(now, true);
    // The bytes arrive in pieces cut at each 0xFF, between timer steps.
    std::size_t from = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || static_cast<unsigned char>(bytes[i]) == 0xFF) {
            exchange.received(now, bytes.substr(from, i - from));
            from = i + 1;
            now += 40 * kMs;
            exchange.handleTimers(now);
        }
    }
    for (int i = 0; i < 200; ++i) {
        auto d = exchange.nextDeadline();
        if (!d)
            break;
        now = *d;
        exchange.handleTimers(now);
    }
    return 0;
}
