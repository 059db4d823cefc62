// The parameter table, sent ("/etp") and received ("/rtp"), in its two
// forms: the positional line, which travels whole (commands 3 and 4), and the
// parameter INI file, which travels one numbered parameter per line at a
// pace of 100 ms without waiting for replies (command 0).
#pragma once

#include "operations/format.h"
#include "vantacomm/operation.h"
#include "vantacomm/paramfile.h"

#include "suite/ini.h"

#include <optional>

namespace vantacomm {

class SendParametersOperation final : public Operation {
public:
    explicit SendParametersOperation(const OperationInfo &info);
    std::optional<std::string> prepare(OperationContext &ctx) override;
    void attentionReply(OperationContext &ctx) override;
    bool serves(long command) const override;
    void reply(OperationContext &ctx, long command, std::string_view rest) override;
    void timer(OperationContext &ctx, TimerId id) override;
    void answer(OperationContext &ctx, int question, bool yes) override;

    enum Questions { ReallocateQuestion = 1, FormatQuestion = 2 };

private:
    void sendLine(OperationContext &ctx);
    bool sameAllocation() const { return m_collector == m_file.allocation; }

    const OperationInfo &m_info;
    bool m_ini = false;
    bool m_exists = false;
    params::PositionalLine m_file;
    params::Allocation m_collector{};
    std::vector<std::pair<int, std::string>> m_list;
    std::size_t m_cursor = 0;
    std::optional<FormatOperation> m_format;
};

class ReceiveParametersOperation final : public Operation {
public:
    explicit ReceiveParametersOperation(const OperationInfo &info) : m_info(info) {}
    std::optional<std::string> prepare(OperationContext &ctx) override;
    void attentionReply(OperationContext &ctx) override;
    bool serves(long command) const override { return command == (m_ini ? 0 : 4); }
    bool servesAfterClosing(long command) const override { return m_ini && command == 0; }
    void reply(OperationContext &ctx, long command, std::string_view rest) override;
    void timer(OperationContext &ctx, TimerId id) override;

private:
    const OperationInfo &m_info;
    bool m_ini = false;
    bool m_failed = false;
    suite::IniDocument m_doc;
    std::size_t m_cursor = 0;
};

} // namespace vantacomm
