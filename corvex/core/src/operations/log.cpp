#include "corvex/operations/log.h"

#include "corvex/logrecords.h"
#include "corvex/results.h"

#include <algorithm>

namespace corvex {

bool LogFamily::serves(std::uint32_t command) const
{
    return command == cmd::GetLog || command == cmd::ReadLogBlock || command == cmd::DeleteAllLog;
}

void LogFamily::linkClosed(Context &) {}

int LogFamily::maxN(const Context &ctx)
{
    const Model *m = ctx.model();
    return m && m->vexa01() ? 8191 : 2047;
}

std::size_t LogFamily::recordCount() const { return m_records.size() / kLogRecordSize; }

std::string LogFamily::fileText() const { return formatLogFile(m_records); }

bool LogFamily::read(Context &ctx, int type, int n)
{
    if (type < 0 || type > 4)
        return false;
    if (type == NthPrevious && (n < 0 || n > maxN(ctx)))
        return false;
    m_type = type;
    ctx.send(build::getLog(static_cast<std::uint32_t>(type), type == NthPrevious ? static_cast<std::uint32_t>(n) : 0));
    return true;
}

void LogFamily::readBlocks(Context &ctx) { ctx.send(build::readLogBlock(0)); }

void LogFamily::cancel(Context &ctx) { ctx.send(build::cancel()); }

void LogFamily::deleteAll(Context &ctx) { ctx.send(build::deleteAllLog()); }

void LogFamily::append(std::string_view bytes)
{
    // Whole records, and no more than the store holds: the first 8192 stay.
    const std::size_t room = kLogCapacity * kLogRecordSize - m_records.size();
    const std::size_t whole = bytes.size() / kLogRecordSize * kLogRecordSize;
    m_records.append(bytes.substr(0, std::min(room, whole)));
}

void LogFamily::saved(Context &ctx)
{
    m_records.clear();
    ctx.message(MessageKind::Success, "Log data were saved successfully.");
}

void LogFamily::saveFailed(Context &ctx, const std::string &why)
{
    // The records stay: the user may try another file.
    ctx.message(MessageKind::Failure, why);
}

void LogFamily::reply(Context &ctx, const Packet &p)
{
    switch (p.command) {
    case cmd::GetLog: {
        if (p.result() != result::Success) {
            ctx.message(MessageKind::Failure, p.result() == result::Failed     ? "To get log data failed."
                                              : p.result() == result::Canceled ? "To get log data was canceled."
                                                                               : resultText(p.result()));
            return;
        }
        const std::uint32_t block = p.param2 >> 8 & 0xFF;
        const std::uint32_t last = p.param2 & 0xFF;
        if (block == 0)
            m_records.clear();
        if (p.data.empty()) {
            ctx.message(MessageKind::Failure, "There is no log data.");
            return;
        }
        const std::size_t count = p.data.size() >= 2
                                      ? static_cast<std::size_t>(static_cast<unsigned char>(p.data[0]) << 8
                                                                 | static_cast<unsigned char>(p.data[1]))
                                      : 0;
        // The count says how many records follow; never more than arrived.
        const std::size_t available = p.data.size() > 4 ? (p.data.size() - 4) / kLogRecordSize : 0;
        append(std::string_view(p.data).substr(std::min<std::size_t>(4, p.data.size()),
                                               std::min(count, available) * kLogRecordSize));
        if (block >= last) {
            handOver();
            return;
        }
        if (m_type == All || m_type == OldestUnreadToLast)
            ctx.send(build::getLog(static_cast<std::uint32_t>(m_type), block + 1));
        else
            handOver();   // one block only for the other types
        return;
    }
    case cmd::ReadLogBlock: {
        const std::uint32_t block = p.param1;
        if (block == 0)
            m_records.clear();
        if (p.data.empty()) {
            ctx.message(MessageKind::Failure, "There is no log data.");
            return;
        }
        if (p.param2 != p.data.size() / kLogRecordSize) {
            ctx.message(MessageKind::Warning, "Packet data error!!!");
            return;
        }
        append(p.data);
        if (block == 0xFFFF) {
            handOver();
            return;
        }
        ctx.send(build::readLogBlock(block + 1));
        return;
    }
    case cmd::DeleteAllLog:
        if (p.result() == result::Success)
            ctx.message(MessageKind::Success, "To delete all log succeeded.");
        else
            ctx.message(MessageKind::Failure, resultText(p.result()));
        return;
    default: return;
    }
}

} // namespace corvex
