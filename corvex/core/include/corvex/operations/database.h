// The database manager's own exchanges with the module: reading the user
// list (48, page by page or in one reply) and marking the masters from the
// master list (49), deleting the chosen users one after the other (34) or
// all records, users or masters at once (35), and setting or resetting the
// master privilege of the chosen users (36). Each chain remembers where it
// is; stop() ends it at the next reply.
#pragma once

#include "corvex/context.h"

#include <string>
#include <vector>

namespace corvex {

class DatabaseFamily final : public Family {
public:
    static constexpr const char *kListFailed = "To get fingerprint list failed.";
    static constexpr const char *kListCanceled = "To get fingerprint list was canceled.";
    static constexpr const char *kMasterListFailed = "To get master list failed.";
    static constexpr const char *kMasterListCanceled = "To get master list was canceled.";
    static constexpr const char *kDeleted = "Deletion succeeded.";
    static constexpr const char *kMasterFailed = "To set/reset master failed.";

    struct Row {
        std::string id;
        bool master = false;
    };

    bool serves(std::uint32_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void linkClosed(Context &ctx) override;

    // "GET FINGERPRINT LIST": empties the list and reads it again.
    void list(Context &ctx);
    // "DELETE RECORD": the IDs one after the other, then the list again.
    bool deleteUsers(Context &ctx, std::vector<std::string> ids);
    // "DELETE ALL RECORD" (0), "DELETE ALL USER" (1), "DELETE ALL MASTER" (2).
    void deleteAll(Context &ctx, std::uint32_t which);
    // "SET MASTER" / "RESET MASTER" for the IDs one after the other.
    bool setMaster(Context &ctx, std::vector<std::string> ids, bool master);
    // The dialog closed: the chain in progress ends at the next reply.
    void stop();

    bool busy() const { return m_job != Job::None; }
    // The Device list as last read; `revision()` counts its changes.
    const std::vector<Row> &rows() const { return m_rows; }
    int revision() const { return m_revision; }

private:
    enum class Job { None, List, MasterList, Delete, DeleteAll, SetMaster };

    void listPage(Context &ctx, const Packet &p, bool masters);
    void deleted(Context &ctx, const Packet &p);
    void masterSet(Context &ctx, const Packet &p);
    void finish();
    Line line(const Context &ctx) const;

    Job m_job = Job::None;
    bool m_stopped = false;
    bool m_master = false;
    std::size_t m_next = 0;
    std::vector<std::string> m_ids;
    std::vector<std::string> m_entries;   // the list being read
    std::vector<Row> m_rows;
    int m_revision = 0;
};

} // namespace corvex
