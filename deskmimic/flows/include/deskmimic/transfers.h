// The backup window's transfers over the link: users from the module into
// "Data" and "user.dat", users back to the module after KorvinDLL's check,
// logs into "deskmim.log", the list of the module's users. Each flow sends
// through the link, takes the replies the window hands it and tells the
// window what to show; `finished` means the buttons may be enabled again.
#pragma once

#include "deskmimic/korvin.h"
#include "deskmimic/link.h"

#include <functional>
#include <string>
#include <vector>

namespace deskmimic {

struct FlowEvents {
    std::function<void(const std::string &)> status;   // the status line
    std::function<void(const std::string &)> message;  // a message box
    std::function<void()> finished;
};

class FlowBase {
public:
    FlowBase(Link &link, std::string workingFolder, FlowEvents events)
        : m_link(link), m_folder(std::move(workingFolder)), m_events(std::move(events)) {}
    virtual ~FlowBase() = default;
    bool active() const { return m_active; }
    // A reply the window received; false when it is not this flow's.
    virtual bool onReply(const Reply &reply, Micros now) = 0;

protected:
    void status(const std::string &text);
    void message(const std::string &text);
    void finish();
    Link &m_link;
    std::string m_folder;
    FlowEvents m_events;
    bool m_active = false;
};

// "Backup" of users: all (code 20, or 32 compatible; "user.dat" cleared
// first) or one ID (19, or 31).
class UserBackup final : public FlowBase {
public:
    UserBackup(Link &link, std::string workingFolder, int recordSize, FlowEvents events)
        : FlowBase(link, std::move(workingFolder), std::move(events)), m_recordSize(recordSize) {}
    bool startAll(bool compatible);
    bool startOne(const std::string &id, bool compatible);
    bool onReply(const Reply &reply, Micros now) override;
    int received() const { return m_count; }

private:
    int m_recordSize;
    int m_code = -1;
    int m_count = 0;
};

// "Restore": every template file checked by KorvinDLL, then sent one by one
// with "Download User", 500 ms after each acknowledgement.
class UserRestore final : public FlowBase {
public:
    // checker: nullptr when KorvinDLL could not be loaded (restore refuses).
    UserRestore(Link &link, std::string workingFolder, int recordSize, RecordChecker *checker, FlowEvents events)
        : FlowBase(link, std::move(workingFolder), std::move(events)), m_recordSize(recordSize), m_checker(checker) {}
    bool start(Micros now);
    bool onReply(const Reply &reply, Micros now) override;
    int sent() const { return static_cast<int>(m_next); }
    int kept() const { return static_cast<int>(m_records.size()); }

private:
    int m_recordSize;
    RecordChecker *m_checker;
    std::vector<std::string> m_records;
    std::size_t m_next = 0;
};

// "Backup" of logs: the latest record (11) or all (22); "Write Logs on
// flash" (24).
class LogBackup final : public FlowBase {
public:
    using FlowBase::FlowBase;
    bool startLatest();
    bool startAll();
    bool startWriteOnFlash();
    bool onReply(const Reply &reply, Micros now) override;

private:
    int m_code = -1;
    int m_count = 0;
};

// "Get": information of all users (10), listed as "%c : %c%c%c%c".
class UserInfoQuery final : public FlowBase {
public:
    using FlowBase::FlowBase;
    bool start();
    bool onReply(const Reply &reply, Micros now) override;
    const std::vector<std::string> &entries() const { return m_entries; }

private:
    std::vector<std::string> m_entries;
};

} // namespace deskmimic
