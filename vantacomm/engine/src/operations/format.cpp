#include "operations/format.h"

#include "suite/cp1252.h"
#include "suite/text.h"

namespace vantacomm {

std::string FormatOperation::runningText(int code)
{
    switch (code) {
    case op::FormatData:
        return "A memória de dados do coletor está sendo formatada, por favor aguarde...";
    case op::PreformatCards:
        return "A área da tabela de cartões do coletor está sendo pré-formatada, por favor aguarde...";
    case op::PreformatSchedules:
        return "A área da tabela de jornadas do coletor está sendo pré-formatada, por favor aguarde...";
    case op::PreformatMessages:
        return "A área da tabela de mensagens do coletor está sendo pré-formatada, por favor aguarde...";
    case op::PreformatBells:
        return "A área da tabela de toques do coletor está sendo pré-formatada, por favor aguarde...";
    default:
        return "A área da tabela de dados do coletor está sendo pré-formatada, por favor aguarde...";
    }
}

void FormatOperation::attentionReply(OperationContext &ctx)
{
    ctx.addProgressMax(3);
    ctx.sendRequest(std::to_string(m_info.code) + ";");
    ctx.showInfo(runningText(m_info.code));
}

void FormatOperation::reply(OperationContext &ctx, long, std::string_view rest)
{
    std::string_view fields = rest;
    auto sub = suite::parseInt(suite::takeField(fields));
    if (sub == 1) {
        auto records = suite::parseInt(suite::takeField(fields));
        if (!records || *records < 0 || *records > 100000000) {
            ctx.badReply(rest);
            return;
        }
        ctx.addProgressMax(static_cast<int>(*records));
    } else if (sub == 2) {
        std::string count = suite::takeField(fields);
        ctx.advanceProgress();
        ctx.setInformation((m_info.code == op::FormatData ? "Registros formatados: " : "Registros pré-formatados: ")
                           + suite::cp1252::toUtf8(count));
    } else if (sub == 3) {
        ctx.sendClosing();
        ctx.showSuccess(std::string(m_info.successText));
    }
}

} // namespace vantacomm
