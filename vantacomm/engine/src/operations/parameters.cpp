#include "operations/parameters.h"

#include "vantacomm/catalogue.h"
#include "vantacomm/records.h"

#include "suite/cp1252.h"
#include "suite/text.h"

namespace vantacomm {
namespace {

constexpr Micros kPace = 100 * kMillisecond;
constexpr Micros kDeclinedClose = 25 * kMillisecond;

const char *const kMissing = "Arquivo de parâmetros não existe";
const char *const kEmpty = "Arquivo de parâmetros está vazio";
const char *const kNotConnected = "Conexão não estabelicida com o Coletor";
const char *const kFormatting = "A memória do coletor está sendo formatada, por favor aguarde...";
const char *const kSentIni = "Tabela de parâmetros enviada com sucesso!";
const char *const kReceivedIni = "Tabela de parâmetros recebida com sucesso!";
const char *const kCaption = "Vanta-Q Command";
const char *const kReallocate =
    "Os parâmetros referentes à alocação de memória diferem dos atuais valores\r"
    "gravados no coletor. Esta mudança provocará a formatação parcial da memória\r"
    "do coletor.\r"
    "Certifique-se de ter efetuado a coleta de todos os dados armazenados na memória\r"
    "do coletor antes de prosseguir.\r"
    "Deseja enviar estes parâmetros ao coletor?";
const char *const kFormat = "A memória do coletor será formatada.\r"
                            "Deseja realmente enviar estes parâmetros ao coletor?";

// A paced line goes out only on an open link; otherwise the transfer stops.
bool linkUp(OperationContext &ctx)
{
    if (ctx.transportOpen())
        return true;
    ctx.failRun(kNotConnected);
    return false;
}

} // namespace

// ---------------------------------------------------------------- send

SendParametersOperation::SendParametersOperation(const OperationInfo &info)
    : m_info(info)
{
}

std::optional<std::string> SendParametersOperation::prepare(OperationContext &ctx)
{
    std::string path = ctx.filePath(7);
    m_ini = params::isIniName(path);
    m_exists = ctx.files().exists(path);
    if (m_ini || !m_exists)
        return std::nullopt;
    std::string error;
    auto bytes = ctx.files().read(path, &error);
    if (!bytes)
        return error;
    ctx.workingList() = suite::splitLines(*bytes);
    std::string first = ctx.workingList().empty() ? std::string() : ctx.workingList().front();
    if (first.find('\r') != std::string::npos || first.size() > 4096)
        return std::string("A linha de parâmetros não pode ser enviada (caractere CR ou longa demais).");
    m_file = params::parseLine(first, ctx.localTime().year);
    if (!m_file.ok())
        return m_file.error;
    return std::nullopt;
}

void SendParametersOperation::attentionReply(OperationContext &ctx)
{
    if (!m_exists) {
        ctx.showError(kMissing);
        ctx.sendClosing();
        return;
    }
    if (!m_ini) {
        ctx.addProgressMax(4);
        ctx.sendRequest("3;1;");
        return;
    }
    std::string error;
    auto bytes = ctx.files().read(ctx.filePath(7), &error);
    if (!bytes) {
        ctx.showError(error);
        ctx.sendClosing();
        return;
    }
    m_list = params::writeList(suite::IniDocument::parse(*bytes));
    if (m_list.empty()) {
        ctx.showError(kEmpty);
        ctx.sendClosing();
        return;
    }
    ctx.setProgress(0, static_cast<int>(m_list.size()));
    m_cursor = 0;
    ctx.startTimer(TimerId::EnvioVQ, kPace);
}

bool SendParametersOperation::serves(long command) const
{
    if (m_ini)
        return false;  // the write replies are not read
    return command == 3 || (m_format && command == op::FormatData);
}

void SendParametersOperation::sendLine(OperationContext &ctx)
{
    ctx.sendRequest("3;2;" + m_file.line);
}

void SendParametersOperation::reply(OperationContext &ctx, long command, std::string_view rest)
{
    if (command == op::FormatData) {
        m_format->reply(ctx, command, rest);
        return;
    }
    std::string_view fields = rest;
    auto sub = suite::parseInt(suite::takeField(fields));
    if (sub == 1) {
        for (auto &m : m_collector) {
            auto v = suite::parseInt(suite::takeField(fields));
            if (!v) {
                ctx.badReply(rest);
                return;
            }
            m = *v;
        }
        if (sameAllocation() || ctx.mode() == RunMode::Silent) {
            sendLine(ctx);
            return;
        }
        ctx.ask({ReallocateQuestion, kCaption, kReallocate, false});
    } else if (sub == 2) {
        if (sameAllocation()) {
            ctx.sendClosing();
            ctx.showSuccess(std::string(m_info.successText));
            return;
        }
        ctx.addProgressMax(3);
        m_format.emplace(*findOperation(op::FormatData));
        ctx.sendRequest(std::to_string(op::FormatData) + ";");
        ctx.showInfo(kFormatting);
    } else {
        ctx.badReply(rest);
    }
}

void SendParametersOperation::answer(OperationContext &ctx, int question, bool yes)
{
    if (!yes) {
        ctx.sendClosing();
        ctx.endRunAfter(kDeclinedClose);
        return;
    }
    if (question == ReallocateQuestion)
        ctx.ask({FormatQuestion, kCaption, kFormat, true});
    else
        sendLine(ctx);
}

void SendParametersOperation::timer(OperationContext &ctx, TimerId id)
{
    if (id != TimerId::EnvioVQ)
        return;
    ctx.stopTimer(TimerId::EnvioVQ);
    if (m_cursor > m_list.size())
        return;
    if (m_cursor == m_list.size()) {
        ++m_cursor;
        ctx.sendClosing();
        return;
    }
    if (!linkUp(ctx))
        return;
    const auto &[number, value] = m_list[m_cursor++];
    ctx.sendLine("0;8;" + std::to_string(number) + ";" + value + ";");
    ctx.advanceProgress();
    ctx.startTimer(TimerId::EnvioVQ, kPace);
    if (m_cursor == m_list.size()) {
        ctx.stopTimer(TimerId::Increment);
        ctx.showSuccess(kSentIni);
    }
}

// ---------------------------------------------------------------- receive

std::optional<std::string> ReceiveParametersOperation::prepare(OperationContext &ctx)
{
    m_ini = params::isIniName(ctx.filePath(7));
    std::string error;
    if (!ctx.files().probeWrite(ctx.filePath(7), &error))
        return error;
    return std::nullopt;
}

void ReceiveParametersOperation::attentionReply(OperationContext &ctx)
{
    if (!m_ini) {
        ctx.addProgressMax(2);
        ctx.sendRequest("4;");
        return;
    }
    std::string path = ctx.filePath(7);
    if (ctx.files().exists(path)) {
        std::string error;
        auto bytes = ctx.files().read(path, &error);
        if (!bytes) {
            ctx.showError(error);
            ctx.sendClosing();
            return;
        }
        m_doc = suite::IniDocument::parse(*bytes);
    } else {
        std::string error;
        if (!ctx.files().write(path, m_doc.serialize(), &error)) {
            ctx.showError(error);
            ctx.sendClosing();
            return;
        }
    }
    ctx.setProgress(0, static_cast<int>(catalogue::readList().size()));
    m_cursor = 0;
    ctx.startTimer(TimerId::RecebeVQ, kPace);
}

void ReceiveParametersOperation::reply(OperationContext &ctx, long command, std::string_view rest)
{
    if (!m_ini) {
        ctx.workingList() = {std::string(rest)};
        if (!ctx.saveWorkingList()) {
            ctx.sendClosing();
            return;
        }
        ctx.sendClosing();
        ctx.showSuccess(std::string(m_info.successText));
        return;
    }
    // Every read reply, whenever it comes, goes to the file at once.
    if (m_failed || command != 0)
        return;
    std::string_view fields = rest;
    if (suite::takeField(fields) != "7")
        return;
    auto number = suite::parseInt(suite::takeField(fields));
    if (!number || *number < 0 || *number > 100000)
        return;
    std::string value = suite::takeField(fields);
    if (!params::store(m_doc, static_cast<int>(*number), value))
        return;
    std::string error;
    if (!ctx.files().write(ctx.filePath(7), m_doc.serialize(), &error)) {
        m_failed = true;
        ctx.stopTimer(TimerId::RecebeVQ);
        bool closed = m_cursor > catalogue::readList().size();
        if (!closed)
            ctx.sendClosing();
        ctx.failRun(error);
    }
}

void ReceiveParametersOperation::timer(OperationContext &ctx, TimerId id)
{
    if (id != TimerId::RecebeVQ)
        return;
    ctx.stopTimer(TimerId::RecebeVQ);
    const auto &list = catalogue::readList();
    if (m_cursor > list.size())
        return;
    if (m_cursor == list.size()) {
        ++m_cursor;
        ctx.sendClosing();
        return;
    }
    if (!linkUp(ctx))
        return;
    ctx.sendLine("0;7;" + std::to_string(list[m_cursor++]) + ";");
    ctx.advanceProgress();
    ctx.startTimer(TimerId::RecebeVQ, kPace);
    if (m_cursor == list.size()) {
        ctx.stopTimer(TimerId::Increment);
        ctx.showSuccess(kReceivedIni);
    }
}

} // namespace vantacomm
