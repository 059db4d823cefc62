#include "records.h"

#include "fingerprint.h"

#include "corvex/recordfile.h"
#include "corvex/results.h"

namespace vexasim {

using namespace corvex;

namespace {

Packet answer(std::uint32_t command, std::uint32_t result, std::uint32_t param2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = param2;
    p.data = std::move(data);
    return p;
}

char bcd(int v) { return static_cast<char>(((v / 10) % 10) * 16 + v % 10); }

std::string text(std::string_view field)
{
    return std::string(field.substr(0, field.find('\0')));
}

constexpr std::size_t kPerPage = 256;

} // namespace

void RecordTransfer::seed(UserDatabase &users, std::size_t n)
{
    std::uint32_t state = 12345;
    for (std::size_t i = 1; i <= n; ++i) {
        UserRecord u;
        u.id = std::to_string(i);
        for (int scan = 0; scan < 2; ++scan) {
            std::string t(kTemplate404, '\0');
            for (char &c : t) {
                state = state * 1103515245u + 12345u;
                c = static_cast<char>(state >> 16);
            }
            u.fingers[0].push_back(std::move(t));
        }
        if (!users.write(std::move(u)))
            return;
    }
}

std::string RecordTransfer::pack(const UserRecord &u, int templateMode, const CivilTime &t) const
{
    const int fingers = m_line == Line::Vexa01 && templateMode != 2 ? 2 : 1;
    std::string r(1, u.master ? '\1' : '\0');
    r += idField(m_line, u.id);
    r += passwordField(u.password);
    const std::size_t width = templateWidth(m_line);
    for (int f = 0; f < fingers; ++f)
        for (std::size_t scan = 0; scan < 2; ++scan) {
            const auto &scans = u.fingers[static_cast<std::size_t>(f)];
            std::string slot = scan < scans.size() ? Matcher::toLine(m_line, scans[scan]) : std::string();
            slot.resize(width, '\0');
            r += slot;
        }
    if (m_line == Line::Vexa01)
        r += {bcd(t.year / 100), bcd(t.year % 100), bcd(t.month), bcd(t.day), bcd(t.hour), bcd(t.minute),
              bcd(t.second), '\0'};
    return r;
}

std::optional<UserRecord> RecordTransfer::unpack(std::string_view bytes, int templateMode) const
{
    if (bytes.size() != recordSize(m_line, templateMode))
        return std::nullopt;
    const std::size_t idWidthHere = idWidth(m_line);
    UserRecord u;
    u.master = bytes[0] != '\0';
    u.id = text(bytes.substr(1, idWidthHere));
    u.password = text(bytes.substr(1 + idWidthHere, kPasswordWidth));
    if (u.id.empty())
        return std::nullopt;
    const int fingers = m_line == Line::Vexa01 && templateMode != 2 ? 2 : 1;
    const std::size_t width = templateWidth(m_line);
    std::size_t at = 1 + idWidthHere + kPasswordWidth;
    for (int f = 0; f < fingers; ++f)
        for (int scan = 0; scan < 2; ++scan, at += width) {
            const std::string_view slot = bytes.substr(at, width);
            if (slot.find_first_not_of('\0') == std::string_view::npos)
                continue;
            if (auto t = Matcher::fromLine(m_line, slot))
                u.fingers[static_cast<std::size_t>(f)].push_back(*t);
        }
    return u;
}

Packet RecordTransfer::listPage(const Packet &c, const UserDatabase &users, bool masters) const
{
    const std::vector<std::string> ids = users.list(masters);
    if (c.command == cmd::FingerprintListPage && c.param1 == 1)
        return answer(c.command, result::Success, 0,
                      {static_cast<char>(ids.size() >> 8), static_cast<char>(ids.size()), 0, 0});
    const std::size_t pages = std::max<std::size_t>(1, (ids.size() + kPerPage - 1) / kPerPage);
    const std::uint32_t last = static_cast<std::uint32_t>(std::min<std::size_t>(pages - 1, 255));
    if (c.param2 > last)
        return answer(c.command, result::InvalidParameter);
    const std::size_t from = c.param2 * kPerPage;
    const std::size_t to = std::min(ids.size(), from + kPerPage);
    std::string data{static_cast<char>((to - from) >> 8), static_cast<char>(to - from), 0, 0};
    for (std::size_t i = from; i < to; ++i)
        data += idField(m_line, ids[i]);
    return answer(c.command, result::Success, c.param2 << 8 | last, std::move(data));
}

std::optional<Packet> RecordTransfer::handle(const Packet &c, UserDatabase &users, bool master, const CivilTime &now)
{
    switch (c.command) {
    case cmd::FingerprintListPage: return listPage(c, users, false);
    case cmd::MasterListPage: return listPage(c, users, true);
    case cmd::DownloadRecord: {
        const int mode = users.templateMode;
        const UserRecord *u = nullptr;
        if (c.param1 == 0) {
            u = users.find(text(std::string_view(c.data).substr(0, idWidth(m_line))));
            if (!u)
                return answer(c.command, result::InvalidId);
        } else {
            if (c.param1 == 1)
                m_cursor = 0;
            if (m_cursor >= users.count())
                return answer(c.command, result::Failed);
            u = &users.records()[m_cursor++];
        }
        return answer(c.command, result::Success, 0, pack(*u, mode, now));
    }
    case cmd::UploadRecord: {
        if (!master)
            return answer(c.command, result::NotMaster);
        const int mode = users.templateMode;
        const bool twoFingerRecord = c.param1 == 2;
        if (m_line == Line::Vexa01 && twoFingerRecord != (mode != 2))
            return answer(c.command, result::WrongTemplateMode);
        auto u = unpack(c.data, mode);
        if (!u)
            return answer(c.command, c.data.size() == recordSize(m_line, mode) ? result::InvalidData
                                                                               : result::InvalidDataSize);
        if (!users.write(std::move(*u)))
            return answer(c.command, result::DbFull);
        return answer(c.command, result::Success, static_cast<std::uint32_t>(users.count()));
    }
    default: return std::nullopt;
    }
}

} // namespace vexasim
