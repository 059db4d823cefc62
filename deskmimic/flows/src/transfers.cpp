#include "deskmimic/transfers.h"

#include "deskmimic/commands.h"
#include "deskmimic/logfile.h"
#include "deskmimic/records.h"
#include "deskmimic/replies.h"
#include "deskmimic/userlist.h"

#include <cstdio>

namespace deskmimic {

namespace {
std::string format(const char *fmt, const std::string &s, int n)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, s.c_str(), n);
    return buf;
}
std::string format(const char *fmt, int n)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, n);
    return buf;
}
bool isExec(const Reply &r, int code)
{
    return r.type == static_cast<int>(CommandType::Exec) && r.code == code;
}
} // namespace

void FlowBase::status(const std::string &text)
{
    if (m_events.status)
        m_events.status(text);
}

void FlowBase::message(const std::string &text)
{
    if (m_events.message)
        m_events.message(text);
}

void FlowBase::finish()
{
    m_active = false;
    if (m_events.finished)
        m_events.finished();
}

// ---- users from the module

bool UserBackup::startAll(bool compatible)
{
    std::string error;
    if (!UserList(m_folder).clear(&error))
        message("Cannot clear " + std::string(kUserListFile) + ": " + error);
    m_code = compatible ? exec::UploadAllUsersCompatible : exec::UploadAllUsers;
    m_count = 0;
    m_active = m_link.startUpload(m_code);
    return m_active;
}

bool UserBackup::startOne(const std::string &id, bool compatible)
{
    m_code = compatible ? exec::UploadUserCompatible : exec::UploadUser;
    m_count = 0;
    m_active = m_link.startUpload(m_code, id);
    return m_active;
}

bool UserBackup::onReply(const Reply &reply, Micros)
{
    if (!m_active || !isExec(reply, m_code))
        return false;
    if (!reply.ok) {
        m_link.stopUpload();
        status("Upload User : Fail");
        finish();
        return true;
    }
    auto packet = parsePacket(reply.data);
    if (!packet) {
        m_link.stopUpload();
        message("Not a user data packet: " + printable(reply.data, 40));
        status("Upload User : Fail");
        finish();
        return true;
    }
    bool more = packet->more;
    std::string record = packet->item.substr(0, static_cast<std::size_t>(m_recordSize));
    std::string id = record.size() >= 7 ? record.substr(3, 4) : std::string();
    std::string error;
    std::optional<std::string> path;
    if (checkRecordShape(record, static_cast<std::size_t>(m_recordSize), &error))
        path = TemplateFolder(m_folder).writeRecord(record, &error);
    if (path) {
        UserList(m_folder).add(id, &error);
        ++m_count;
    } else {
        message("User Data Received(" + id + ") not kept: " + error);
    }
    if (more) {
        status(format("User Data Received(%s) - %03d", id, m_count));
    } else {
        status(format("User Data Received(%s) - End(Total:%d)", id, m_count));
        finish();
    }
    return true;
}

// ---- users back to the module

bool UserRestore::start(Micros now)
{
    (void)now;
    m_records.clear();
    m_next = 0;
    if (!m_checker) {
        status("Restore needs KorvinDLL (" + std::string(kKorvinFile) + "), which was not found");
        message("KorvinDLL (" + std::string(kKorvinFile) + ") was not found: user data cannot be restored.");
        return false;
    }
    TemplateFolder folder(m_folder);
    auto names = folder.fileNames();
    if (names.empty()) {
        status("No User Data");
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(m_recordSize);
    for (const auto &name : names) {
        std::string error;
        auto record = folder.readRecord(name, size, &error);
        if (!record) {
            message(folder.filePath(name) + " Restore Failed (" + error + ")");
            continue;
        }
        std::vector<char> slot(record->begin(), record->end());
        slot.push_back('\0');
        if (m_checker->check(slot.data()) != 1) {
            message(folder.filePath(name) + " Restore Failed");
            continue;
        }
        // The library may have rewritten the record; it is sent as left,
        // unless what it left cannot travel in a message.
        std::string checked(slot.data(), size);
        if (checked.find_first_of(std::string_view("\xF1\xF2\0", 3)) != std::string::npos) {
            message(folder.filePath(name) + " Restore Failed (the checked record cannot be sent)");
            continue;
        }
        m_records.push_back(std::move(checked));
    }
    if (m_records.empty()) {
        status("No User Data");
        return false;
    }
    m_active = true;
    if (!m_link.send(downloadUser(m_records[0]))) {
        status("Download User : Fail");
        finish();
        return false;
    }
    m_next = 1;
    return true;
}

bool UserRestore::onReply(const Reply &reply, Micros now)
{
    if (!m_active || !isExec(reply, exec::DownloadUser))
        return false;
    if (!reply.ok) {
        m_link.cancelPending();
        status("Download User : Fail");
        finish();
        return true;
    }
    std::string error;
    const std::string &acked = m_records[m_next - 1];
    UserList(m_folder).add(std::string_view(acked).substr(3, 4), &error);
    if (m_next < m_records.size()) {
        status(format("Download User ACK Received - %03d", static_cast<int>(m_next)));
        m_link.sendAfter(now, kChainPause, downloadUser(m_records[m_next]));
        ++m_next;
    } else {
        status(format("Download User ACK Received - End(Total:%d)", static_cast<int>(m_next)));
        finish();
    }
    return true;
}

// ---- logs

bool LogBackup::startLatest()
{
    m_code = exec::LatestLog;
    m_active = m_link.send(requestBody(CommandType::Exec, m_code));
    return m_active;
}

bool LogBackup::startAll()
{
    m_code = exec::UploadLog;
    m_count = 0;
    m_active = m_link.startUpload(m_code);
    return m_active;
}

bool LogBackup::startWriteOnFlash()
{
    m_code = exec::WriteLogs;
    m_active = m_link.send(requestBody(CommandType::Exec, m_code));
    return m_active;
}

bool LogBackup::onReply(const Reply &reply, Micros)
{
    if (!m_active || !isExec(reply, m_code))
        return false;
    LogFile log(m_folder);
    std::string error;
    switch (m_code) {
    case exec::LatestLog:
        if (!reply.ok) {
            status("Upload Latest Log : Fail");
        } else if (!log.append(reply.data, &error)) {
            message("Latest log not kept: " + error);
            status("Upload Latest Log : Fail");
        } else {
            status("Latest Log Received");
        }
        finish();
        break;
    case exec::UploadLog: {
        if (!reply.ok) {
            m_link.stopUpload();
            status("Upload Log : Fail");
            finish();
            break;
        }
        auto packet = parsePacket(reply.data);
        if (!packet) {
            m_link.stopUpload();
            message("Not a log data packet: " + printable(reply.data, 40));
            status("Upload Log : Fail");
            finish();
            break;
        }
        bool more = packet->more;
        if (log.append(packet->item, &error))
            ++m_count;
        else
            message("Log record not kept: " + error);
        if (more) {
            status(format("Log Data Received - %03d", m_count));
        } else {
            status(format("Log Data Received- End(Total:%d)", m_count));
            finish();
        }
        break;
    }
    case exec::WriteLogs:
        status(reply.ok ? "Write Logs on the Flash : Success" : "Write Log on the Flash : Fail");
        finish();
        break;
    }
    return true;
}

// ---- information of all users

bool UserInfoQuery::start()
{
    m_entries.clear();
    m_active = m_link.send(requestBody(CommandType::Exec, exec::UserInfo));
    return m_active;
}

bool UserInfoQuery::onReply(const Reply &reply, Micros)
{
    if (!m_active || !isExec(reply, exec::UserInfo))
        return false;
    if (reply.ok)
        m_entries = userInfoEntries(reply.data);
    else
        status("Get Info of All User : Fail");
    finish();
    return true;
}

} // namespace deskmimic
