// The functions table ("/etf"): ten programmable messages in two lines of
// five, each message in 32 characters (two display lines of 16).
#pragma once

#include "vantacomm/operation.h"

namespace vantacomm {

class SendFunctionsOperation final : public Operation {
public:
    explicit SendFunctionsOperation(const OperationInfo &info) : m_info(info) {}
    std::optional<std::string> prepare(OperationContext &ctx) override;
    void attentionReply(OperationContext &ctx) override;
    bool serves(long command) const override { return command == 17; }
    void reply(OperationContext &ctx, long command, std::string_view rest) override;

private:
    const OperationInfo &m_info;
};

} // namespace vantacomm
