// The module's event log: records of 28 bytes, oldest first, at most 8192
// (the oldest go when it is full), with a mark of what has been read.
// Answers Get log data (50) by type, the older block read (42) and Delete
// all log data (55).
#pragma once

#include "corvex/commands.h"
#include "corvex/packet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexasim {

class EventLog {
public:
    static constexpr std::size_t kCapacity = 8192;
    static constexpr std::size_t kPerBlock = 256;      // records in one reply to 50
    static constexpr std::size_t kPerOldBlock = 64;    // records in one reply to 42

    // A record of an operation with its time (kind 2).
    void add(unsigned operation, unsigned result, const std::string &id, const corvex::CivilTime &when);
    // An error record (kind 1).
    void addError(const std::string &text);
    // `count` records of every kind, for trying the log dialog.
    void seed(std::size_t count, const corvex::CivilTime &start);

    std::optional<corvex::Packet> handle(const corvex::Packet &command);

    std::size_t size() const { return m_records.size(); }
    std::size_t unread() const { return m_records.size() - m_read; }
    const std::vector<std::string> &records() const { return m_records; }

private:
    void push(std::string record);
    corvex::Packet blockReply(std::size_t first, std::size_t end, std::uint32_t type, std::uint32_t block);

    std::vector<std::string> m_records;
    std::size_t m_read = 0;   // records before this index have been read
    std::uint32_t m_sequence = 1;
};

} // namespace vexasim
