#include "quorix2/runs.h"

#include "vantacomm/operations.h"

#include <cstdlib>
#include <string_view>

namespace quorix2 {
namespace {

namespace vop = vantacomm::op;

const char *const kDash = " \xE2\x80\x94 ";   // " — "

// The outcome line ("OK: …" or "ERRO: …") among what the program printed.
std::optional<std::string> outcomeLine(const std::string &output)
{
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start <= output.size()) {
        std::size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("OK: ", 0) == 0 || line.rfind("ERRO: ", 0) == 0)
            found = line;   // the last one counts
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return found;
}

// A path inside the program's folder, from there.
std::string shortPath(const std::string &path, const std::string &folder)
{
    if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0)
        return path;
    char sep = path[folder.size()];
    if (folder.back() == '/' || folder.back() == '\\')
        return path.substr(folder.size());
    return sep == '/' || sep == '\\' ? path.substr(folder.size() + 1) : path;
}

bool isCollection(int code)
{
    return code >= vop::CollectNew && code <= vop::CollectAll;
}

} // namespace

std::string operationName(int code)
{
    switch (code) {
    case vop::ReadFirmware: return "Leitura da versão do firmware";
    case vop::SendParameters: return "Envio da tabela de parâmetros";
    case vop::ReceiveParameters: return "Recebimento da tabela de parâmetros";
    case vop::SendCards: return "Envio da tabela de cartões";
    case vop::SendSchedules: return "Envio da tabela de jornadas";
    case vop::SendMessages: return "Envio da tabela de mensagens";
    case vop::SendBells: return "Envio da tabela de toques do sinaleiro";
    case vop::SetDateTime: return "Ajuste de data e hora";
    case vop::ReadDateTime: return "Leitura de data e hora";
    case vop::ReadManufacturing: return "Leitura dos dados de fabricação";
    case vop::SendFunctions: return "Envio da tabela de funções";
    case vop::FormatData: return "Formatação da memória";
    case vop::PreformatCards: return "Pré-formatação da tabela de cartões";
    case vop::PreformatSchedules: return "Pré-formatação da tabela de jornadas";
    case vop::PreformatMessages: return "Pré-formatação da tabela de mensagens";
    case vop::PreformatBells: return "Pré-formatação da tabela de toques do sinaleiro";
    case vop::PreformatData: return "Pré-formatação da tabela de dados";
    case vop::CollectNew: return "Coleta";
    case vop::CollectByDate: return "Coleta por data";
    case vop::CollectByCard: return "Coleta por cartão";
    case vop::CollectAll: return "Coleta de toda a memória";
    case vop::ReceiveCards: return "Recebimento da tabela de cartões";
    case vop::ReceiveSchedules: return "Recebimento da tabela de jornadas";
    case vop::ReceiveMessages: return "Recebimento da tabela de mensagens";
    case vop::ReceiveBells: return "Recebimento da tabela de toques do sinaleiro";
    case vop::SetTime: return "Ajuste do relógio";
    case vop::SetDate: return "Ajuste do calendário";
    case vop::PartialReset: return "Reset parcial";
    case vop::TotalReset: return "Retorno aos valores de fábrica";
    case vop::EnterMaintenance: return "Entrada em estado de manutenção";
    case vop::LeaveMaintenance: return "Saída do estado de manutenção";
    default: return "Operação";
    }
}

std::string busyText(int collector)
{
    return "Já existe uma operação em andamento para o coletor " + std::to_string(collector) + ".";
}

std::string runningText(int code, int collector)
{
    return operationName(code) + " do coletor " + std::to_string(collector) + ": em andamento...";
}

std::string outcomeSummary(const FinishedRun &run, const std::string &programFolder)
{
    std::string head = operationName(run.code) + " do coletor " + std::to_string(run.collector) + ": ";
    auto line = outcomeLine(run.output);
    if (!line) {
        std::string why = "O programa terminou sem informar o resultado";
        if (run.status)
            why += " (código " + std::to_string(*run.status) + ")";
        return head + "ERRO" + kDash + why + ".";
    }
    bool ok = line->rfind("OK: ", 0) == 0;
    std::string text = line->substr(ok ? 4 : 6);
    if (ok && isCollection(run.code)) {
        // "… coletados. 20 registros em "/x/Coletas/f.txt"." → the count and the file.
        static const std::string_view marks[] = {" registros em \"", " registro em \""};
        for (std::string_view mark : marks) {
            auto at = text.rfind(mark);
            if (at == std::string::npos)
                continue;
            auto digits = text.rfind(' ', at == 0 ? 0 : at - 1);
            std::string count = text.substr(digits == std::string::npos ? 0 : digits + 1,
                                            at - (digits == std::string::npos ? 0 : digits + 1));
            std::string path = text.substr(at + mark.size());
            if (path.size() >= 2 && path.compare(path.size() - 2, 2, "\".") == 0)
                path.resize(path.size() - 2);
            return head + "OK" + kDash + count + std::string(mark.substr(0, mark.size() - 1)) + shortPath(path, programFolder);
        }
    }
    return head + (ok ? "OK" : "ERRO") + kDash + text;
}

} // namespace quorix2
