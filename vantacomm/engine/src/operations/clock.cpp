#include "operations/clock.h"

#include "suite/cp1252.h"
#include "suite/text.h"

#include <cstdio>

namespace vantacomm {

std::optional<std::string> SetClockOperation::prepare(OperationContext &ctx)
{
    if (m_info.code == op::SetDateTime) {
        CivilTime t = ctx.localTime();
        char buf[64];
        std::snprintf(buf, sizeof buf, "14;%02d/%02d/%02d %02d:%02d:%02d;", t.day, t.month, t.year % 100,
                      t.hour, t.minute, t.second);
        m_request = buf;
    } else {
        std::string value = suite::cp1252::fromUtf8(ctx.commandLine().arg(7));
        m_request = (m_info.code == op::SetTime ? "5;48;" : "5;49;") + value + ";";
    }
    return std::nullopt;
}

void SetClockOperation::attentionReply(OperationContext &ctx)
{
    ctx.addProgressMax(2);
    ctx.sendRequest(m_request);
}

bool SetClockOperation::serves(long command) const
{
    return command == (m_info.code == op::SetDateTime ? 14 : 5);
}

void SetClockOperation::reply(OperationContext &ctx, long command, std::string_view rest)
{
    ctx.sendClosing();
    if (command == 14) {
        ctx.showSuccess(std::string(m_info.successText));
        return;
    }
    auto which = suite::parseInt(suite::takeField(rest));
    if (which == 48)
        ctx.showSuccess(std::string(findOperation(op::SetTime)->successText));
    else if (which == 49)
        ctx.showSuccess(std::string(findOperation(op::SetDate)->successText));
}

} // namespace vantacomm
