#include "operations/functions.h"

#include "vantacomm/paramfile.h"

#include "suite/cp1252.h"
#include "suite/text.h"

namespace vantacomm {

std::optional<std::string> SendFunctionsOperation::prepare(OperationContext &ctx)
{
    std::string path = ctx.filePath(7);
    std::string error;
    // A file that is not there would send ten blank messages over the
    // collector's own: that is refused rather than taken as empty.
    auto bytes = ctx.files().read(path, &error);
    if (!bytes)
        return error;
    auto lines = params::functionLines(suite::IniDocument::parse(*bytes));
    for (const auto &l : lines)
        if (l.find('\r') != std::string::npos)
            return std::string("A tabela de funções contém um caractere CR.");
    ctx.workingList() = {lines[0], lines[1]};
    return std::nullopt;
}

void SendFunctionsOperation::attentionReply(OperationContext &ctx)
{
    ctx.addProgressMax(4);
    ctx.sendRequest("17;1;" + ctx.workingList().at(0));
}

void SendFunctionsOperation::reply(OperationContext &ctx, long, std::string_view rest)
{
    std::string_view fields = rest;
    auto sub = suite::parseInt(suite::takeField(fields));
    if (sub == 1) {
        ctx.advanceProgress();
        ctx.sendRequest("17;2;" + ctx.workingList().at(1));
    } else if (sub == 2) {
        ctx.advanceProgress();
        ctx.sendClosing();
        ctx.showSuccess(std::string(m_info.successText));
    } else {
        ctx.badReply(rest);
    }
}

} // namespace vantacomm
