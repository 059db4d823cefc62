// Setting the collector's clock: date and time from the PC ("/edh"), the
// time ("/eho") or the date ("/eda") from the command line.
#pragma once

#include "vantacomm/operation.h"

namespace vantacomm {

class SetClockOperation final : public Operation {
public:
    explicit SetClockOperation(const OperationInfo &info) : m_info(info) {}
    std::optional<std::string> prepare(OperationContext &ctx) override;
    void attentionReply(OperationContext &ctx) override;
    bool serves(long command) const override;
    void reply(OperationContext &ctx, long command, std::string_view rest) override;

private:
    const OperationInfo &m_info;
    std::string m_request;
};

} // namespace vantacomm
