#include "biometrics.h"

#include "corvex/results.h"

namespace vexasim {

using namespace corvex;

namespace {

BioReply general(std::uint32_t command, std::uint32_t result, std::uint32_t param2 = 0, std::string data = {})
{
    BioReply r;
    r.packet.command = command;
    r.packet.param1 = result;
    r.packet.param2 = param2;
    r.packet.data = std::move(data);
    return r;
}

BioReply miniReply(std::uint8_t command, std::uint8_t result)
{
    BioReply r;
    r.minimized = true;
    r.frame = makeMini(command, result, 0);
    return r;
}

std::string textAt(const std::string &data, std::size_t at, std::size_t width)
{
    if (at >= data.size())
        return {};
    const std::string field = data.substr(at, width);
    return field.substr(0, field.find('\0'));
}

constexpr std::uint32_t kProbe = 3;

} // namespace

bool Biometrics::serves(Line line, std::uint32_t command)
{
    switch (command) {
    case cmd::Verify: case cmd::Identify: case cmd::InstantMatching: case cmd::GetTemplate: case cmd::DeleteUser:
    case cmd::DeleteAll: case cmd::SetMaster: case cmd::EnterMasterFirst: case cmd::LeaveMaster:
    case cmd::SetDevicePassword: case cmd::DeleteMasterPassword: case cmd::EnterMaster: case cmd::Enrol:
    case cmd::GetImageQuality:
        return true;
    case cmd::InstantVerify: case cmd::InstantIdentify: case cmd::GetSystemOption: case cmd::ChangeEntry:
        return line == Line::Vexa01;
    default:
        return false;
    }
}

bool Biometrics::servesMini(std::uint8_t command)
{
    switch (command) {
    case cmd::Identify: case cmd::DeleteUser: case cmd::LeaveMaster: case cmd::EnterMaster: case cmd::Enrol:
        return true;
    default:
        return false;
    }
}

std::string Biometrics::idAt(const std::string &data, std::size_t at) const
{
    return textAt(data, at, idWidth(m_line));
}

// The reply data of an identification: the ID in an 11-byte field, then the
// finger index.
std::string Biometrics::identifyData(const UserRecord &r, int finger) const
{
    std::string d = idField(Line::Vexa01, r.id);
    d += static_cast<char>(finger + 1);
    return d;
}

bool Biometrics::credentialNeeded() const { return !m_devicePassword.empty() || m_users.masterCount() > 0; }

const UserRecord *Biometrics::identify(const Capture &live, int *finger) const
{
    for (const UserRecord &r : m_users.records())
        for (int f = 0; f < 2; ++f)
            for (const std::string &t : r.fingers[static_cast<std::size_t>(f)])
                if (Matcher::matches(t, live)) {
                    *finger = f;
                    return &r;
                }
    return nullptr;
}

const UserRecord *Biometrics::identify(const std::string &templ404, int *finger) const
{
    for (const UserRecord &r : m_users.records())
        for (int f = 0; f < 2; ++f)
            for (const std::string &t : r.fingers[static_cast<std::size_t>(f)])
                if (Matcher::matches(t, templ404)) {
                    *finger = f;
                    return &r;
                }
    return nullptr;
}

bool Biometrics::needsCapture(const Packet &p, bool minimized) const
{
    if (minimized) {
        switch (p.command) {
        case cmd::Identify: case cmd::Enrol: return true;
        case cmd::DeleteUser: return m_master;
        case cmd::EnterMaster: return credentialNeeded();
        default: return false;
        }
    }
    switch (p.command) {
    case cmd::Verify: return p.param1 == 0 && m_users.find(idAt(p.data, 0));
    case cmd::Identify: case cmd::GetTemplate: return true;
    case cmd::InstantMatching: return Matcher::fromLine(m_line, p.data).has_value();
    case cmd::Enrol:
        // A first scan with an ID the module refuses is answered at once.
        if (p.param2 == 0) {
            const std::string id = idAt(p.data, 0);
            return m_master && !id.empty() && !m_users.find(id) && !m_users.full();
        }
        return m_master && (p.param2 <= 5 || p.param2 == 16);
    case cmd::EnterMaster: return p.param1 == 0;
    case cmd::EnterMasterFirst: return p.param2 == 0;
    case cmd::ChangeEntry: return m_master && p.param1 >= 32 && p.param1 <= 37;
    default: return false;
    }
}

std::vector<BioReply> Biometrics::command(const Packet &p)
{
    if (needsCapture(p, false) && !m_finger.placed()) {
        m_pending = std::make_pair(p, false);
        ++m_waitNumber;
        return {};
    }
    return run(p, false, m_finger.capture());
}

std::vector<BioReply> Biometrics::mini(const MiniPacket &m)
{
    Packet p;
    p.command = m[2];
    p.param1 = m[3];
    p.param2 = m[4];
    if (needsCapture(p, true) && !m_finger.placed()) {
        m_pending = std::make_pair(p, true);
        ++m_waitNumber;
        return {};
    }
    return run(p, true, m_finger.capture());
}

std::vector<BioReply> Biometrics::place(std::string_view pgm, std::string *error)
{
    auto capture = Matcher::capture(pgm, error);
    if (!capture)
        return {};
    return place(*capture);
}

std::vector<BioReply> Biometrics::place(const Capture &capture)
{
    m_finger.place(capture);
    if (!m_pending)
        return {};
    auto [p, minimized] = *m_pending;
    m_pending.reset();
    return run(p, minimized, m_finger.capture());
}

std::vector<BioReply> Biometrics::timeOut(std::uint64_t waitNumber)
{
    if (!m_pending || waitNumber != m_waitNumber)
        return {};
    auto [p, minimized] = *m_pending;
    m_pending.reset();
    if (p.command == cmd::Enrol)
        m_enrolment.active = false;
    if (minimized)
        return {miniReply(static_cast<std::uint8_t>(p.command), result::CaptureTimeOut)};
    return {general(p.command, result::CaptureTimeOut, p.command == cmd::EnterMaster ? p.param1 : p.param2)};
}

std::vector<BioReply> Biometrics::cancel(bool minimized)
{
    if (!m_pending)
        return {minimized ? miniReply(cmd::Cancel, result::Idle) : general(cmd::Cancel, result::Idle)};
    auto [p, wasMini] = *m_pending;
    m_pending.reset();
    std::vector<BioReply> out;
    if (wasMini)
        out.push_back(miniReply(static_cast<std::uint8_t>(p.command), result::Canceled));
    else
        out.push_back(general(p.command, result::Canceled, p.command == cmd::EnterMaster ? p.param1 : p.param2));
    out.push_back(minimized ? miniReply(cmd::Cancel, result::Success) : general(cmd::Cancel, result::Success));
    return out;
}

std::vector<BioReply> Biometrics::enterMaster(const Packet &p, const Capture *live)
{
    const bool first = p.command == cmd::EnterMasterFirst;
    const std::uint32_t type = first ? p.param2 : p.param1;
    auto answer = [&](std::uint32_t code) {
        if (code == result::Success)
            m_master = true;
        return std::vector<BioReply>{general(p.command, code, type)};
    };
    const std::size_t idW = idWidth(m_line);
    switch (type) {
    case kProbe:
        return answer(credentialNeeded() ? result::Failed : result::Success);
    case 0: {
        const UserRecord *r = m_users.find(idAt(p.data, 0));
        if (!r || !r->master || !live)
            return answer(result::Failed);
        for (const auto &finger : r->fingers)
            for (const std::string &t : finger)
                if (Matcher::matches(t, *live))
                    return answer(result::Success);
        return answer(result::Failed);
    }
    case 1: {
        if (first)
            break;
        const UserRecord *r = m_users.find(idAt(p.data, 0));
        const bool ok = r && r->master && r->password == textAt(p.data, idW, kPasswordWidth);
        return answer(ok ? result::Success : result::Failed);
    }
    case 2: {
        const std::string password = textAt(p.data, 0, kPasswordWidth);
        return answer(!m_devicePassword.empty() && password == m_devicePassword ? result::Success : result::Failed);
    }
    case 4:
    case 5: {
        if (first || (type == 5 && m_line != Line::Vexa10))
            break;
        const UserRecord *r = m_users.find(idAt(p.data, 0));
        const auto templ = Matcher::fromLine(m_line, p.data.size() > idW ? std::string_view(p.data).substr(idW) : "");
        if (!templ)
            return answer(result::InvalidDataSize);
        if (r && r->master)
            for (const auto &finger : r->fingers)
                for (const std::string &t : finger)
                    if (Matcher::matches(t, *templ))
                        return answer(result::Success);
        return answer(result::Failed);
    }
    default:
        break;
    }
    return answer(result::InvalidParameter);
}

// Changes of an entry (52): its privilege, its password, or the two
// templates of one finger, from the host (16 to 21) or the sensor (32 to 37);
// the first step of a pair keeps its template until the second comes.
std::vector<BioReply> Biometrics::change(const Packet &p, const Capture *live)
{
    auto answer = [](std::uint32_t code) { return std::vector<BioReply>{general(cmd::ChangeEntry, code)}; };
    if (!m_master)
        return answer(result::NotMaster);
    const std::size_t idW = idWidth(m_line);
    const std::string id = idAt(p.data, 0);
    const UserRecord *user = m_users.find(id);
    if (!user)
        return answer(result::InvalidId);
    const std::uint32_t code = p.param1;
    if (code == 1)
        return answer(m_users.setPrivilege(id, p.param2 == 1) ? result::Success : result::InvalidId);
    if (code == 2) {
        UserRecord r = *user;
        r.password = textAt(p.data, idW, kPasswordWidth);
        m_users.write(std::move(r));
        return answer(result::Success);
    }
    std::string templ;
    if (code >= 16 && code <= 21) {
        const auto t = Matcher::fromLine(m_line, p.data.size() > idW ? std::string_view(p.data).substr(idW) : "");
        if (!t)
            return answer(result::InvalidDataSize);
        templ = *t;
    } else if (code >= 32 && code <= 37) {
        if (!live)
            return answer(result::InvalidParameter);
        templ = live->templ;
    } else {
        return answer(result::InvalidParameter);
    }
    const int step = static_cast<int>(code & 0x0F);   // 0 first, 1 second (same), 2 second (different); +3 second finger
    const int finger = step >= 3 ? 1 : 0;
    if (finger == 1 && m_users.templateMode == 2)
        return answer(result::WrongTemplateMode);
    if (step % 3 == 0) {
        m_change = FingerChange{id, finger, templ};
        return answer(result::Success);
    }
    if (!m_change || m_change->id != id || m_change->finger != finger)
        return answer(result::InvalidParameter);
    if (step % 3 == 1 && !Matcher::matches(m_change->first, templ)) {
        m_change.reset();
        return answer(result::AnotherFinger);
    }
    UserRecord r = *user;
    r.fingers[static_cast<std::size_t>(finger)] = {m_change->first, templ};
    m_change.reset();
    m_users.write(std::move(r));
    return answer(result::Success);
}

std::vector<BioReply> Biometrics::enrol(const Packet &p, const Capture &live)
{
    const std::uint32_t step = p.param2;
    const bool twoFingers = m_line == Line::Vexa01 && m_users.templateMode != 2;
    auto fail = [&](std::uint32_t code) {
        m_enrolment.active = false;
        return std::vector<BioReply>{general(cmd::Enrol, code)};
    };
    auto complete = [&] {
        m_enrolment.active = false;
        if (!m_users.write(m_enrolment.record))
            return std::vector<BioReply>{general(cmd::Enrol, result::DbFull)};
        return std::vector<BioReply>{general(cmd::Enrol, result::Success, count())};
    };
    auto more = [] { return std::vector<BioReply>{general(cmd::Enrol, result::Success, 0)}; };
    auto &first = m_enrolment.record.fingers[0];
    auto &second = m_enrolment.record.fingers[1];
    switch (step) {
    case 0:
    case 16: {
        UserRecord r;
        if (step == 0) {
            r.id = idAt(p.data, 0);
            r.password = textAt(p.data, idWidth(m_line), kPasswordWidth);
            if (r.id.empty())
                return fail(result::InvalidId);
            if (m_users.find(r.id))
                return fail(result::UsedId);
        } else {
            r.id = m_users.freeId();
        }
        if (m_users.full())
            return fail(result::DbFull);
        r.master = p.param1 == 1;
        r.fingers[0].push_back(live.templ);
        m_enrolment.record = std::move(r);
        m_enrolment.active = true;
        return more();
    }
    case 1:
    case 2:
        if (!m_enrolment.active || first.empty() || !second.empty())
            return fail(result::InvalidParameter);
        if (step == 1 && !Matcher::matches(first.front(), live))
            return fail(result::AnotherFinger);
        first.push_back(live.templ);
        return twoFingers ? more() : complete();
    case 3:
        if (!m_enrolment.active || !twoFingers || first.size() < 2)
            return fail(result::InvalidParameter);
        second.assign(1, live.templ);
        return more();
    case 4:
    case 5:
        if (!m_enrolment.active || second.size() != 1)
            return fail(result::InvalidParameter);
        if (step == 4 && !Matcher::matches(second.front(), live))
            return fail(result::AnotherFinger);
        second.push_back(live.templ);
        return complete();
    default:
        return fail(result::InvalidParameter);
    }
}

std::vector<BioReply> Biometrics::miniEnrol(std::uint8_t scan, const Capture &live)
{
    const std::uint8_t code = cmd::Enrol;
    if (scan == 0) {
        if (m_users.full())
            return {miniReply(code, result::DbFull)};
        UserRecord r;
        r.id = m_users.freeId();
        r.fingers[0].push_back(live.templ);
        m_enrolment.record = std::move(r);
        m_enrolment.active = true;
        return {miniReply(code, result::Success)};
    }
    if (!m_enrolment.active)
        return {miniReply(code, result::InvalidParameter)};
    m_enrolment.active = false;
    if (!Matcher::matches(m_enrolment.record.fingers[0].front(), live))
        return {miniReply(code, result::AnotherFinger)};
    m_enrolment.record.fingers[0].push_back(live.templ);
    return {miniReply(code, m_users.write(m_enrolment.record) ? result::Success : result::DbFull)};
}

std::vector<BioReply> Biometrics::run(const Packet &p, bool minimized, const Capture *live)
{
    if (live)
        m_lastQuality = live->quality;
    const std::size_t idW = idWidth(m_line);
    int finger = 0;
    if (minimized) {
        const auto c = static_cast<std::uint8_t>(p.command);
        switch (p.command) {
        case cmd::Identify: return {miniReply(c, live && identify(*live, &finger) ? result::Success : result::Failed)};
        case cmd::DeleteUser: {
            if (!m_master)
                return {miniReply(c, result::NotMaster)};
            const UserRecord *r = live ? identify(*live, &finger) : nullptr;
            return {miniReply(c, r && m_users.remove(std::string(r->id)) ? result::Success : result::Failed)};
        }
        case cmd::LeaveMaster: {
            const bool was = m_master;
            m_master = false;
            return {miniReply(c, was ? result::Success : result::NotMaster)};
        }
        case cmd::EnterMaster: {
            bool ok = !credentialNeeded();
            if (!ok && live)
                if (const UserRecord *r = identify(*live, &finger))
                    ok = r->master;
            m_master = m_master || ok;
            return {miniReply(c, ok ? result::Success : result::Failed)};
        }
        case cmd::Enrol:
            if (!m_master)
                return {miniReply(c, result::NotMaster)};
            if (!live)
                return {miniReply(c, result::InvalidParameter)};
            return miniEnrol(static_cast<std::uint8_t>(p.param2), *live);
        default: return {};
        }
    }

    switch (p.command) {
    case cmd::Verify: {
        const UserRecord *r = m_users.find(idAt(p.data, 0));
        if (!r)
            return {general(p.command, result::InvalidId)};
        if (p.param1 == 1)
            return {general(p.command, r->password == textAt(p.data, idW, kPasswordWidth) ? result::Success
                                                                                             : result::Failed)};
        for (int f = 0; f < 2; ++f)
            for (const std::string &t : r->fingers[static_cast<std::size_t>(f)])
                if (Matcher::matches(t, *live))
                    return {general(p.command, result::Success, static_cast<std::uint32_t>(f + 1))};
        return {general(p.command, result::Failed)};
    }
    case cmd::Identify:
        if (const UserRecord *r = identify(*live, &finger))
            return {general(p.command, result::Success, 0, identifyData(*r, finger))};
        return {general(p.command, result::Failed)};
    case cmd::InstantMatching: {
        const auto templ = Matcher::fromLine(m_line, p.data);
        if (!templ)
            return {general(p.command, result::InvalidDataSize)};
        return {general(p.command, Matcher::matches(*templ, *live) ? result::Success : result::Failed)};
    }
    case cmd::GetTemplate:
        return {general(p.command, result::Success, 0, Matcher::toLine(m_line, live->templ))};
    case cmd::InstantVerify: {
        const UserRecord *r = m_users.find(idAt(p.data, 0));
        const auto templ = Matcher::fromLine(m_line, p.data.size() > idW ? std::string_view(p.data).substr(idW) : "");
        if (!templ)
            return {general(p.command, result::InvalidDataSize)};
        if (!r)
            return {general(p.command, result::InvalidId)};
        for (int f = 0; f < 2; ++f)
            for (const std::string &t : r->fingers[static_cast<std::size_t>(f)])
                if (Matcher::matches(t, *templ))
                    return {general(p.command, result::Success, static_cast<std::uint32_t>(f + 1))};
        return {general(p.command, result::Failed)};
    }
    case cmd::InstantIdentify: {
        const auto templ = Matcher::fromLine(m_line, p.data);
        if (!templ)
            return {general(p.command, result::InvalidDataSize)};
        if (const UserRecord *r = identify(*templ, &finger))
            return {general(p.command, result::Success, 0, identifyData(*r, finger))};
        return {general(p.command, result::Failed)};
    }
    case cmd::DeleteUser:
        if (!m_master)
            return {general(p.command, result::NotMaster)};
        if (!m_users.remove(idAt(p.data, 0)))
            return {general(p.command, result::InvalidId)};
        return {general(p.command, result::Success, count())};
    case cmd::DeleteAll:
        if (!m_master)
            return {general(p.command, result::NotMaster)};
        if (p.param1 > 2)
            return {general(p.command, result::InvalidParameter)};
        m_users.removeAll(static_cast<UserDatabase::Which>(p.param1));
        return {general(p.command, result::Success, count())};
    case cmd::SetMaster:
        if (!m_master)
            return {general(p.command, result::NotMaster)};
        return {general(p.command, m_users.setPrivilege(idAt(p.data, 0), p.param1 == 1) ? result::Success
                                                                                          : result::InvalidId)};
    case cmd::EnterMaster:
    case cmd::EnterMasterFirst:
        return enterMaster(p, live);
    case cmd::LeaveMaster: {
        const bool was = m_master;
        m_master = false;
        return {general(p.command, was ? result::Success : result::NotMaster)};
    }
    case cmd::SetDevicePassword:
        if (!m_master)
            return {general(p.command, result::NotMaster)};
        m_devicePassword = textAt(p.data, 0, kPasswordWidth);
        return {general(p.command, result::Success)};
    case cmd::DeleteMasterPassword:
        if (!m_master)
            return {general(p.command, result::NotMaster)};
        m_devicePassword.clear();
        return {general(p.command, result::Success)};
    case cmd::Enrol:
        if (!m_master)
            return {general(p.command, result::NotMaster)};
        if (p.param2 == 0) {
            const std::string id = idAt(p.data, 0);
            if (id.empty())
                return {general(p.command, result::InvalidId)};
            if (m_users.find(id))
                return {general(p.command, result::UsedId)};
            if (m_users.full())
                return {general(p.command, result::DbFull)};
        }
        if (!live)
            return {general(p.command, result::InvalidParameter)};
        return enrol(p, *live);
    case cmd::GetSystemOption: {
        // The template mode (option 3) decides one or two fingers per user.
        if (p.param1 != 3)
            return {general(p.command, result::InvalidParameter)};
        std::string data(8, '\0');
        data[3] = 3;
        data[7] = static_cast<char>(m_users.templateMode);
        return {general(p.command, result::Success, 0, data)};
    }
    case cmd::ChangeEntry:
        return change(p, live);
    case cmd::GetImageQuality:
        if (m_lastQuality < 0)
            return {general(p.command, result::Failed)};
        return {general(p.command, result::Success, static_cast<std::uint32_t>(m_lastQuality))};
    default:
        return {};
    }
}

} // namespace vexasim
