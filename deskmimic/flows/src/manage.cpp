#include "deskmimic/manage.h"

#include "deskmimic/commands.h"
#include "deskmimic/userlist.h"

namespace deskmimic {

void ManageFlow::status(const std::string &text)
{
    if (m_events.status)
        m_events.status(text);
}

void ManageFlow::prompt(const std::string &caption)
{
    if (m_events.prompt)
        m_events.prompt(caption);
}

void ManageFlow::finish()
{
    m_cycle = Cycle::None;
    m_counter = 1;
    if (m_events.finished)
        m_events.finished();
}

void ManageFlow::capture(const std::string &caption)
{
    prompt(caption);
    m_link.send(requestBody(CommandType::Exec, exec::StartCapture));
}

void ManageFlow::startRegister(bool master, const std::string &id)
{
    m_cycle = Cycle::Register;
    m_counter = 1;
    m_master = master ? '0' : '1';
    m_id = id;
    capture("Capture");
}

void ManageFlow::startUpdate(const std::string &id)
{
    m_cycle = Cycle::Update;
    m_counter = 1;
    m_id = id;
    capture("Capture 1");
}

void ManageFlow::remove(const std::string &id)
{
    m_id = id;
    m_link.send(requestBody(CommandType::Exec, exec::Delete, {id}));
}

void ManageFlow::removeAll()
{
    m_link.send(requestBody(CommandType::Exec, exec::DeleteAll));
}

void ManageFlow::dataCount(const std::string &id)
{
    m_link.send(requestBody(CommandType::Exec, exec::DataCount, {id}));
}

void ManageFlow::continueCycle(Micros now)
{
    if (m_counter < 4) {
        capture("Capture");
        return;
    }
    m_counter = 1;
    std::string body = m_cycle == Cycle::Update ? requestBody(CommandType::Exec, exec::Update, {m_id})
                                                : registerUser(m_master, m_id);
    m_link.sendAfter(now, kChainPause, std::move(body));
}

void ManageFlow::onReply(const Reply &reply, Micros now)
{
    if (reply.type != static_cast<int>(CommandType::Exec)) {
        status("Invalid Func..");
        finish();
        return;
    }
    const bool cycling = m_cycle != Cycle::None;
    switch (reply.code) {
    case exec::StartCapture:
        if (!cycling)
            return;
        if (!reply.ok) {
            status("Capture Fail : " + reply.error);
            capture("Capture");
            return;
        }
        status("Capture Success");
        ++m_counter;
        if (m_viewImage && m_counter < 5) {
            m_link.sendAfter(now, kChainPause, requestBody(CommandType::Exec, exec::SendImage));
            return;
        }
        continueCycle(now);
        return;
    case exec::SendImage:
        if (!cycling)
            return;
        // An image that cannot be shown (a failure, a broken reply) does not
        // stop the cycle: the capture itself succeeded.
        if (reply.ok)
            if (auto img = parseImage(reply.data); img && m_events.image && capturePicture() >= 0)
                m_events.image(capturePicture(), *img);
        continueCycle(now);
        return;
    default:
        break;
    }

    UserList users(m_folder);
    std::string error;
    auto fail = [&](const char *what) { status(std::string(what) + " Fail : " + reply.error); };
    switch (reply.code) {
    case exec::Register:
        if (reply.ok) {
            status("Register Success");
            if (!users.add(m_id, &error))
                status("Register Success (" + error + ")");
            if (m_events.usersChanged)
                m_events.usersChanged();
        } else {
            fail("Register");
        }
        break;
    case exec::Delete:
        if (reply.ok) {
            status("Delete Success");
            if (!users.remove(m_id, &error))
                status("Delete Success (" + error + ")");
            if (m_events.usersChanged)
                m_events.usersChanged();
        } else {
            fail("Delete");
        }
        break;
    case exec::DeleteAll:
        if (reply.ok) {
            status("Delete All Success");
            if (!users.clear(&error))
                status("Delete All Success (" + error + ")");
            if (m_events.usersChanged)
                m_events.usersChanged();
        } else {
            fail("Delete All");
        }
        break;
    case exec::Update:
        if (reply.ok)
            status("Update Success");
        else
            fail("Update");
        break;
    case exec::DataCount:
        if (reply.ok)
            status(std::string("Get Data Count : ") + (reply.data.empty() ? std::string() : reply.data.substr(0, 1)));
        else
            fail("Get Data Count");
        break;
    default:
        break;
    }
    finish();
}

} // namespace deskmimic
