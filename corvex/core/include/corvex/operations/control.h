// CANCEL (23) and STATUS (98): what the module is doing, and stopping it.
#pragma once

#include "corvex/context.h"

namespace corvex {

class ControlFamily final : public Family {
public:
    static constexpr Micros kStatusWait = 300 * kMillisecond;   // a packet half received

    bool serves(std::uint32_t command) const override;
    bool servesMini(std::uint8_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void miniReply(Context &ctx, const MiniPacket &packet) override;
    void timer(Context &ctx, TimerId id) override;
    void linkClosed(Context &ctx) override;

    void cancel(Context &ctx);
    void status(Context &ctx);
    // Set by CANCEL; a capture clears it when it starts or has shown the cancellation.
    bool captureCancel() const { return m_captureCancel; }
    void clearCaptureCancel() { m_captureCancel = false; }

private:
    bool m_captureCancel = false;
};

} // namespace corvex
