// The card, schedule, message and bell tables: sent one record per request
// (commands 7 to 10) and received one record per request (25 to 28).
#pragma once

#include "vantacomm/operation.h"

namespace vantacomm {

class SendTableOperation final : public Operation {
public:
    explicit SendTableOperation(const OperationInfo &info) : m_info(info) {}
    std::optional<std::string> prepare(OperationContext &ctx) override;
    void attentionReply(OperationContext &ctx) override;
    bool serves(long command) const override { return command == m_info.code; }
    void reply(OperationContext &ctx, long command, std::string_view rest) override;

private:
    std::optional<std::string> load(OperationContext &ctx);
    void sendRecord(OperationContext &ctx);

    const OperationInfo &m_info;
    std::size_t m_index = 0;
};

class ReceiveTableOperation final : public Operation {
public:
    explicit ReceiveTableOperation(const OperationInfo &info) : m_info(info), m_command(info.code / 10) {}
    std::optional<std::string> prepare(OperationContext &ctx) override;
    void attentionReply(OperationContext &ctx) override;
    bool serves(long command) const override { return command == m_command; }
    void reply(OperationContext &ctx, long command, std::string_view rest) override;

private:
    const OperationInfo &m_info;
    int m_command;
    int m_received = 0;
};

} // namespace vantacomm
