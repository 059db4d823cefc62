// Punch collection: new records, by date, by card, or the whole data memory
// (commands 11 and 12), written to a collection file in one of the layouts.
#pragma once

#include "vantacomm/operation.h"

namespace vantacomm {

class CollectOperation final : public Operation {
public:
    explicit CollectOperation(const OperationInfo &info) : m_info(info), m_sub(info.code - 110) {}
    std::optional<std::string> prepare(OperationContext &ctx) override;
    void attentionReply(OperationContext &ctx) override;
    bool serves(long command) const override { return command == 11 || command == 12; }
    void reply(OperationContext &ctx, long command, std::string_view rest) override;
    std::string abandoned(OperationContext &ctx) override;

    const std::vector<std::string> &records() const { return m_records; }
    // The rescue file written when the collection file could not be.
    const std::string &rescued() const { return m_rescued; }

private:
    void finish(OperationContext &ctx);
    long companyCode(OperationContext &ctx) const;
    std::string rescuePath(OperationContext &ctx) const;
    std::string rescue(OperationContext &ctx, const std::vector<std::string> &lines);

    const OperationInfo &m_info;
    int m_sub;                    // 1 new, 2 by date, 3 by card, 4 all
    std::string m_first;          // the first request
    std::string m_next;           // ";12;k;"
    std::string m_path;
    std::vector<std::string> m_records;
    std::string m_rescued;
    bool m_finished = false;      // the end of the records was reached
    std::string m_abandonNote;    // what abandoned() said, said again
};

} // namespace vantacomm
