// The link to the module: CONNECT with its search over the line speeds,
// DISCONNECT, the module's own speed, and what follows a connect (the
// device's type, its firmware version and, on the Vexa01 line, its clock).
#pragma once

#include "corvex/context.h"

namespace corvex {

class ConnectionFamily final : public Family {
public:
    // The speeds tried after the configured one, in this order.
    static constexpr int kSearch[6] = {9600, 14400, 19200, 38400, 57600, 115200};
    static constexpr Micros kReplyTime = 500 * kMillisecond;
    static constexpr Micros kPause = 200 * kMillisecond;

    bool serves(std::uint32_t command) const override;
    bool servesMini(std::uint8_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void miniReply(Context &ctx, const MiniPacket &packet) override;
    void timer(Context &ctx, TimerId id) override;
    void linkClosed(Context &ctx) override;

    void click(Context &ctx);
    // "SET BAUD RATE" on a Vexa10-line model: the module changes its speed.
    void sendSetBaud(Context &ctx, int baud);
    bool searching(const Context &ctx) const;
    int step() const { return m_step; }

private:
    void attempt(Context &ctx);
    void connected(Context &ctx, const std::string &userCount);
    void deviceInformation(Context &ctx, const Packet &packet);
    void firmwareVersion(Context &ctx, std::uint16_t word);
    void setBaudResult(Context &ctx, std::uint32_t result);

    int m_step = 0;
};

} // namespace corvex
