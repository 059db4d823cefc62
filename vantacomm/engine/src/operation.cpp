#include "vantacomm/operation.h"

#include "operations/clock.h"
#include "operations/format.h"
#include "operations/readtext.h"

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
    case OperationKind::Raw:
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace vantacomm
