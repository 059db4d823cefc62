#include "corvex/operations/control.h"

#include "corvex/results.h"

namespace corvex {

bool ControlFamily::serves(std::uint32_t command) const
{
    return command == cmd::Cancel || command == cmd::Status;
}

bool ControlFamily::servesMini(std::uint8_t command) const
{
    return command == cmd::Cancel || command == cmd::Status;
}

void ControlFamily::cancel(Context &ctx)
{
    if (ctx.protocol() == Protocol::Minimized) {
        ctx.sendMini(mini::cancel());
        return;
    }
    m_captureCancel = true;
    ctx.send(build::cancel());
}

void ControlFamily::status(Context &ctx)
{
    if (ctx.protocol() == Protocol::Minimized) {
        ctx.sendMini(mini::status());
        return;
    }
    if (ctx.receiving()) {
        ctx.startTimer(TimerId::StatusDelay, kStatusWait);
        return;
    }
    ctx.send(build::status());
}

void ControlFamily::timer(Context &ctx, TimerId id)
{
    if (id == TimerId::StatusDelay)
        ctx.send(build::status());
}

void ControlFamily::linkClosed(Context &ctx)
{
    ctx.stopTimer(TimerId::StatusDelay);
    m_captureCancel = false;
}

void ControlFamily::reply(Context &ctx, const Packet &p)
{
    const std::uint32_t code = p.result();
    if (p.command == cmd::Cancel) {
        if (code == result::Idle) {
            if (ctx.model())
                ctx.status(ctx.model()->idleText);
        } else if (code != result::Success && code != result::Failed && code != result::Canceled) {
            const bool table = ctx.model() && ctx.model()->cancelUsesResultTable;
            ctx.message(MessageKind::Failure, table ? resultText(code) : std::string("Error!!!"));
        }
        return;
    }
    if (code == result::Success)
        ctx.status(p.param2 != 0 ? "Status = Busy!!!" : "Status = Idle...");
    else if (code == result::Failed)
        ctx.status("Status check failed");
    else
        ctx.status(resultText(code));
}

void ControlFamily::miniReply(Context &ctx, const MiniPacket &m)
{
    if (m[2] == cmd::Cancel) {
        if (m[3] == result::Idle) {
            ctx.message(MessageKind::Information, "Ostrel status is idle.");
            ctx.status("Ostrel status is idle. (Cancel command is useless)");
        }
        return;
    }
    const char *text = m[3] != 0 ? "Status = busy" : "Status = Idle";
    ctx.message(MessageKind::Information, text);
}

} // namespace corvex
