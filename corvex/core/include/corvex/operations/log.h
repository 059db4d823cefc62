// The module's event log: reading it (command 50 by log type, and the older
// block protocol 42), keeping up to 8192 records, handing them to the
// dialog to be saved as a ".log" text file, and deleting it (55).
#pragma once

#include "corvex/context.h"

#include <string>

namespace corvex {

class LogFamily final : public Family {
public:
    enum Type { NthPrevious = 0, OldestUnread = 1, LastWritten = 2, All = 3, OldestUnreadToLast = 4 };

    bool serves(std::uint32_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void linkClosed(Context &ctx) override;

    // The largest N of "Nth previous log" for the model (8191 or 2047).
    static int maxN(const Context &ctx);
    // "READ && SAVE LOG DATA": false (nothing sent) when N is out of range.
    bool read(Context &ctx, int type, int n);
    // The older protocol: block 0 onwards.
    void readBlocks(Context &ctx);
    void cancel(Context &ctx);
    // After "Are you sure to delete all log data?" was answered Yes.
    void deleteAll(Context &ctx);

    // A read ended with records: `ready()` counts the times; the file's
    // text is `fileText()`. After the user chose: saved() or discarded().
    int ready() const { return m_ready; }
    const std::string &records() const { return m_records; }
    std::size_t recordCount() const;
    std::string fileText() const;
    void saved(Context &ctx);
    void saveFailed(Context &ctx, const std::string &why);
    void discarded() { m_records.clear(); }

private:
    void append(std::string_view bytes);
    void handOver() { ++m_ready; }

    std::string m_records;   // whole records only, at most kLogCapacity
    int m_ready = 0;
    int m_type = 0;
};

} // namespace corvex
