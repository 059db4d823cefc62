#include "vantacomm/operations.h"

#include "suite/text.h"

#include <array>

namespace vantacomm {
namespace {

using A = OperationArgs;
using K = OperationKind;

constexpr std::array kTable = {
    OperationInfo{"/rvf", 2, A::File, K::ReadText, "A versão do firmware do coletor é: "},
    OperationInfo{"/etp", 3, A::File, K::SendParameters, "Os parâmetros complementares foram enviados com sucesso."},
    OperationInfo{"/rtp", 4, A::File, K::ReceiveParameters, "A tabela de parâmetros foi recebida com sucesso."},
    OperationInfo{"/etc", 7, A::File, K::SendTable, "A tabela de cartões foi enviada com sucesso.", true},
    OperationInfo{"/etj", 8, A::File, K::SendTable, "A tabela de jornadas foi enviada com sucesso.", true},
    OperationInfo{"/etm", 9, A::File, K::SendTable, "A tabela de mensagens foi enviada com sucesso."},
    OperationInfo{"/ett", 10, A::File, K::SendTable, "A tabela de toques do sinaleiro foi enviada com sucesso.", true},
    OperationInfo{"/edh", 14, A::None, K::SetClock, "A data e hora foram ajustadas com sucesso."},
    OperationInfo{"/rdh", 15, A::File, K::ReadText, "A data e hora local do coletor são: \r"},
    OperationInfo{"/rdf", 16, A::File, K::ReadText, "Os dados de fabricação do DURE são: \r"},
    OperationInfo{"/etf", 17, A::File, K::SendFunctions, "A tabela de funções foi enviada com sucesso."},
    OperationInfo{"/fmd", 49, A::None, K::Format, "A memória de dados do coletor foi formatada para operação."},
    OperationInfo{"/pfc", 60, A::None, K::Format, "A tabela de cartões do coletor foi pré-formatada para operação."},
    OperationInfo{"/pfj", 61, A::None, K::Format, "A tabela de jornadas do coletor foi pré-formatada para operação."},
    OperationInfo{"/pfm", 62, A::None, K::Format, "A tabela de mensagens do coletor foi pré-formatada para operação."},
    OperationInfo{"/pft", 63, A::None, K::Format, "A tabela de toques do coletor foi pré-formatada para operação."},
    OperationInfo{"/pfd", 64, A::None, K::Format, "A tabela de dados do coletor foi pré-formatada para operação."},
    OperationInfo{"/rtc", 251, A::File, K::ReceiveTable, "Todos os registros disponíveis na tabela de cartões foram recebidos."},
    OperationInfo{"/rtj", 261, A::File, K::ReceiveTable, "Todos os registros disponíveis na tabela de jornadas foram recebidos."},
    OperationInfo{"/rtm", 271, A::File, K::ReceiveTable, "Todos os registros disponíveis na tabela de mensagens foram recebidos."},
    OperationInfo{"/rtt", 281, A::File, K::ReceiveTable, "Todos os registros disponíveis na tabela de toques do sinaleiro foram recebidos."},
    OperationInfo{"/rdd", 111, A::File, K::Collect, "Todos os dados disponíveis na memória do coletor foram coletados."},
    OperationInfo{"/rid", 112, A::ValueAndFile, K::Collect, "Todos os dados disponíveis na memória do coletor foram coletados."},
    OperationInfo{"/ric", 113, A::ValueAndFile, K::Collect, "Todos os dados disponíveis na memória do coletor foram coletados."},
    OperationInfo{"/rtd", 114, A::File, K::Collect, "Todos os dados na memória do coletor foram coletados."},
    OperationInfo{"/eho", 548, A::Value, K::SetClock, "O relógio foi ajustado com sucesso."},
    OperationInfo{"/eda", 549, A::Value, K::SetClock, "O calendário foi ajustado com sucesso."},
    OperationInfo{"/rsp", 1000, A::None, K::Raw, "O comando de reset parcial foi enviado com sucesso."},
    OperationInfo{"/rst", 1001, A::None, K::Raw, "O comando de reset total foi enviado com sucesso."},
    OperationInfo{"/eem", 1013, A::None, K::Raw, "O comando para entrar em estado de manutenção foi enviado com sucesso."},
    OperationInfo{"/sem", 1014, A::None, K::Raw, "O comando para sair do estado de manutenção foi enviado com sucesso."},
};

} // namespace

std::span<const OperationInfo> operationTable()
{
    return kTable;
}

const OperationInfo *findOperation(std::string_view switchText)
{
    for (const auto &info : kTable)
        if (suite::iequals(info.switchText, switchText))
            return &info;
    return nullptr;
}

const OperationInfo *findOperation(int code)
{
    for (const auto &info : kTable)
        if (info.code == code)
            return &info;
    return nullptr;
}

} // namespace vantacomm
