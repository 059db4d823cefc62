#include "eventlog.h"

#include "corvex/logrecords.h"
#include "corvex/results.h"

#include <algorithm>

namespace vexasim {

using namespace corvex;

namespace {

char bcd(int v) { return static_cast<char>(((v / 10) % 10) * 16 + v % 10); }

Packet answer(std::uint32_t command, std::uint32_t result, std::uint32_t param2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = param2;
    p.data = std::move(data);
    return p;
}

std::string header(std::uint32_t seq, unsigned kind)
{
    return {static_cast<char>(seq >> 24), static_cast<char>(seq >> 16), static_cast<char>(seq >> 8),
            static_cast<char>(seq), static_cast<char>(kind)};
}

} // namespace

void EventLog::push(std::string record)
{
    record.resize(kLogRecordSize, '\0');
    if (m_records.size() == kCapacity) {
        m_records.erase(m_records.begin());
        if (m_read > 0)
            --m_read;
    }
    m_records.push_back(std::move(record));
    ++m_sequence;
}

void EventLog::add(unsigned operation, unsigned result, const std::string &id, const CivilTime &t)
{
    std::string r = header(m_sequence, 2);
    r += static_cast<char>(operation);
    r += static_cast<char>(result >> 8);
    r += static_cast<char>(result);
    r += {bcd(t.year / 100), bcd(t.year % 100), bcd(t.month), bcd(t.day), bcd(t.hour), bcd(t.minute), bcd(t.second)};
    r += '\0';
    r += id.substr(0, 10);
    push(std::move(r));
}

void EventLog::addError(const std::string &text)
{
    std::string r = header(m_sequence, 1);
    r += text.substr(0, 22);
    push(std::move(r));
}

void EventLog::seed(std::size_t count, const CivilTime &start)
{
    CivilTime t = start;
    for (std::size_t i = 0; i < count; ++i) {
        t.second = static_cast<int>(i % 60);
        t.minute = static_cast<int>(i / 60 % 60);
        if (i % 50 == 49) {
            addError("Sensor timeout");
        } else if (i % 3 == 0) {
            // The older record form: operation, ID, result.
            std::string r = header(m_sequence, 0);
            r += static_cast<char>(i % 11);
            r += std::to_string(1000 + i % 97);
            r.resize(16, '\0');
            r += '\0';
            r += static_cast<char>(i % 2);
            push(std::move(r));
        } else {
            add(static_cast<unsigned>(i % 16), static_cast<unsigned>(i % 2 + 1), std::to_string(2000 + i % 89), t);
        }
    }
}

Packet EventLog::blockReply(std::size_t first, std::size_t end, std::uint32_t type, std::uint32_t block)
{
    const std::size_t total = end - first;
    const std::size_t blocks = std::max<std::size_t>(1, (total + kPerBlock - 1) / kPerBlock);
    const std::uint32_t last = static_cast<std::uint32_t>(std::min<std::size_t>(blocks - 1, 255));
    if (block > last)
        return answer(cmd::GetLog, result::InvalidParameter);
    const std::size_t from = first + block * kPerBlock;
    const std::size_t to = std::min(end, from + kPerBlock);
    std::string data{static_cast<char>((to - from) >> 8), static_cast<char>(to - from), 0, 0};
    for (std::size_t i = from; i < to; ++i)
        data += m_records[i];
    if (total == 0)
        data.clear();
    if (type == 4 && block == last)
        m_read = end;
    return answer(cmd::GetLog, result::Success, block << 8 | last, std::move(data));
}

std::optional<Packet> EventLog::handle(const Packet &c)
{
    switch (c.command) {
    case cmd::GetLog: {
        const std::size_t n = m_records.size();
        switch (c.param1) {
        case 0:   // the Nth previous record
            if (c.param2 >= n)
                return blockReply(0, 0, 0, 0);
            return blockReply(n - 1 - c.param2, n - c.param2, 0, 0);
        case 1: {   // the oldest unread one
            if (m_read >= n)
                return blockReply(0, 0, 1, 0);
            const std::size_t at = m_read++;
            return blockReply(at, at + 1, 1, 0);
        }
        case 2: return n ? blockReply(n - 1, n, 2, 0) : blockReply(0, 0, 2, 0);
        case 3: return blockReply(0, n, 3, c.param2);
        case 4: return blockReply(std::min(m_read, n), n, 4, c.param2);
        default: return answer(cmd::GetLog, result::InvalidParameter);
        }
    }
    case cmd::ReadLogBlock: {
        const std::size_t from = c.param1 * kPerOldBlock;
        const std::size_t to = std::min(m_records.size(), from + kPerOldBlock);
        std::string data;
        for (std::size_t i = from; i < to; ++i)
            data += m_records[i];
        const bool last = to >= m_records.size();
        return answer(cmd::ReadLogBlock, last ? 0xFFFF : c.param1,
                      static_cast<std::uint32_t>(data.size() / kLogRecordSize), std::move(data));
    }
    case cmd::DeleteAllLog:
        m_records.clear();
        m_read = 0;
        return answer(cmd::DeleteAllLog, result::Success);
    default: return std::nullopt;
    }
}

} // namespace vexasim
