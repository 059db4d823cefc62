#include "vantacomm/operation.h"

#include "operations/clock.h"
#include "operations/collect.h"
#include "operations/format.h"
#include "operations/functions.h"
#include "operations/parameters.h"
#include "operations/readtext.h"
#include "operations/tables.h"

namespace vantacomm {

std::unique_ptr<Operation> makeOperation(const OperationInfo &info)
{
    switch (info.kind) {
    case OperationKind::ReadText:
        return std::make_unique<ReadTextOperation>(info);
    case OperationKind::SetClock:
        return std::make_unique<SetClockOperation>(info);
    case OperationKind::Format:
        return std::make_unique<FormatOperation>(info);
    case OperationKind::SendParameters:
        return std::make_unique<SendParametersOperation>(info);
    case OperationKind::ReceiveParameters:
        return std::make_unique<ReceiveParametersOperation>(info);
    case OperationKind::SendFunctions:
        return std::make_unique<SendFunctionsOperation>(info);
    case OperationKind::SendTable:
        return std::make_unique<SendTableOperation>(info);
    case OperationKind::ReceiveTable:
        return std::make_unique<ReceiveTableOperation>(info);
    case OperationKind::Collect:
        return std::make_unique<CollectOperation>(info);
    case OperationKind::Raw:
        break;
    }
    return nullptr;
}

} // namespace vantacomm
