#include "operations/readtext.h"

#include "suite/cp1252.h"
#include "suite/text.h"

namespace vantacomm {

void ReadTextOperation::attentionReply(OperationContext &ctx)
{
    ctx.addProgressMax(2);
    ctx.sendRequest(std::to_string(m_info.code) + ";");
}

void ReadTextOperation::reply(OperationContext &ctx, long, std::string_view rest)
{
    std::string text = suite::takeField(rest);
    ctx.workingList() = {text};
    if (!ctx.saveWorkingList()) {
        ctx.sendClosing();
        return;
    }
    ctx.sendClosing();
    ctx.showSuccess(std::string(m_info.successText) + suite::cp1252::toUtf8(text));
}

} // namespace vantacomm
