#include "operations/tables.h"

#include "vantacomm/records.h"
#include "vantacomm/tablefiles.h"

#include "suite/cp1252.h"
#include "suite/text.h"

namespace vantacomm {
namespace {

const char *const kNothingToSend = "Não há registros a serem enviados.";
const char *const kOverflow = "Uma tentativa de sobreposição da memória ocorreu. Verifique se as configurações do "
                              "coletor suportam os registros enviados.";
const char *const kSorting = "Por favor, aguarde ordenação...";

std::string today(OperationContext &ctx)
{
    CivilTime t = ctx.localTime();
    return records::dateText(t.day, t.month, t.year);
}

} // namespace

// ---------------------------------------------------------------- send

std::optional<std::string> SendTableOperation::prepare(OperationContext &ctx)
{
    // Messages are read when the collector has answered; the others now.
    if (m_info.code == op::SendMessages)
        return std::nullopt;
    return load(ctx);
}

std::optional<std::string> SendTableOperation::load(OperationContext &ctx)
{
    const CommandLine &cmd = ctx.commandLine();
    std::string error;
    auto bytes = ctx.files().read(ctx.filePath(7), &error);
    if (!bytes)
        return error;
    std::vector<std::string> lines = suite::splitLines(*bytes);
    tables::Converted converted;
    switch (m_info.code) {
    case op::SendCards: {
        tables::CardOptions options;
        options.si = cmd.hasSwitch("/si");
        options.ronda = !options.si && cmd.hasSwitch("/ronda");
        options.bh = cmd.hasSwitch("/bh");
        if (options.ronda && options.bh) {
            std::string side = suite::joinLinesCrlf(tables::rondaSideFile(lines));
            if (!ctx.files().write(ctx.programFile("tabcar3.txt"), side, &error))
                return error;
        }
        ctx.setInformation(kSorting);
        converted = tables::prepareCards(lines, options, today(ctx));
        ctx.setProgress(static_cast<int>(converted.lines.size()), static_cast<int>(converted.lines.size()));
        break;
    }
    case op::SendSchedules:
        converted = cmd.hasSwitch("/si") ? tables::schedulesFromSi(lines) : tables::recordsToSend(lines);
        break;
    case op::SendBells:
        converted = cmd.hasSwitch("/si") ? tables::bellsFromSi(lines) : tables::recordsToSend(lines);
        break;
    default:
        converted = tables::recordsToSend(lines);
        break;
    }
    if (!converted.ok())
        return converted.error;
    ctx.workingList() = std::move(converted.lines);
    return std::nullopt;
}

void SendTableOperation::attentionReply(OperationContext &ctx)
{
    if (m_info.code == op::SendMessages) {
        if (auto error = load(ctx)) {
            ctx.showError(*error);
            ctx.sendClosing();
            return;
        }
    }
    m_index = 0;
    const auto &list = ctx.workingList();
    ctx.addProgressMax(2 * static_cast<int>(std::min<std::size_t>(list.size(), 50000000)));
    if (list.empty()) {
        ctx.sendClosing();
        ctx.showInfo(kNothingToSend);
        return;
    }
    sendRecord(ctx);
}

void SendTableOperation::sendRecord(OperationContext &ctx)
{
    const std::string &record = ctx.workingList()[m_index++];
    ctx.sendRequest(std::to_string(m_info.code) + ";" + record);
    ctx.setInformation("Total de registros enviados = " + std::to_string(m_index));
}

void SendTableOperation::reply(OperationContext &ctx, long, std::string_view rest)
{
    std::string_view fields = rest;
    auto sub = suite::parseInt(suite::takeField(fields));
    if (sub == 1) {
        if (m_index < ctx.workingList().size()) {
            sendRecord(ctx);
            return;
        }
        ctx.sendClosing();
        ctx.showSuccess(std::string(m_info.successText));
    } else if (sub == 2) {
        ctx.sendClosing();
        ctx.showError(kOverflow);
    } else {
        ctx.badReply(rest);
    }
}

// ---------------------------------------------------------------- receive

std::optional<std::string> ReceiveTableOperation::prepare(OperationContext &ctx)
{
    // Nothing is asked of the collector for a file that cannot be written.
    std::string error;
    if (!ctx.files().probeWrite(ctx.filePath(7), &error))
        return error;
    return std::nullopt;
}

void ReceiveTableOperation::attentionReply(OperationContext &ctx)
{
    ctx.sendRequest(std::to_string(m_command) + ";1;");
}

void ReceiveTableOperation::reply(OperationContext &ctx, long, std::string_view rest)
{
    std::string_view fields = rest;
    auto sub = suite::parseInt(suite::takeField(fields));
    std::string next = std::to_string(m_command) + ";2;";
    if (sub == 1) {
        auto count = suite::parseInt(suite::takeField(fields));
        if (!count || *count < 0 || *count > 10000000) {
            ctx.badReply(rest);
            return;
        }
        int factor = m_command == 26 ? 14 : 2;
        ctx.addProgressMax(factor * static_cast<int>(*count));
        ctx.workingList().clear();
        m_received = 0;
        ctx.sendRequest(next);
    } else if (sub == 2) {
        ctx.workingList().emplace_back(fields);
        ++m_received;
        ctx.setInformation("Registros recebidos: " + std::to_string(m_received));
        ctx.sendRequest(next);
    } else if (sub == 3) {
        ctx.sendClosing();
        ctx.setInformation("Total de registros recebidos: " + std::to_string(m_received));
        // Written whole through a temporary file: a failure leaves the
        // earlier file as it was.
        if (!ctx.saveWorkingList())
            return;
        ctx.showSuccess(std::string(m_info.successText));
    } else {
        ctx.badReply(rest);
    }
}

} // namespace vantacomm
