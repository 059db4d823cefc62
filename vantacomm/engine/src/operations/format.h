// Formatting the data memory and pre-formatting a table area: the collector
// reports the number of records, then its progress, then the end, on its own.
#pragma once

#include "vantacomm/operation.h"

namespace vantacomm {

class FormatOperation final : public Operation {
public:
    explicit FormatOperation(const OperationInfo &info) : m_info(info) {}
    void attentionReply(OperationContext &ctx) override;
    bool serves(long command) const override { return command == m_info.code; }
    void reply(OperationContext &ctx, long command, std::string_view rest) override;

    // The text shown while the collector formats.
    static std::string runningText(int code);

private:
    const OperationInfo &m_info;
};

} // namespace vantacomm
