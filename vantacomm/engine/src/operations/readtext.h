// Firmware version, date and time, manufacturing data: one request, one
// text field back, stored as the only line of the result file.
#pragma once

#include "vantacomm/operation.h"

namespace vantacomm {

class ReadTextOperation final : public Operation {
public:
    explicit ReadTextOperation(const OperationInfo &info) : m_info(info) {}
    void attentionReply(OperationContext &ctx) override;
    bool serves(long command) const override { return command == m_info.code; }
    void reply(OperationContext &ctx, long command, std::string_view rest) override;

private:
    const OperationInfo &m_info;
};

} // namespace vantacomm
