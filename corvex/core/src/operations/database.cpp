#include "corvex/operations/database.h"

#include "corvex/results.h"

#include <algorithm>

namespace corvex {

namespace {

constexpr std::size_t kEntriesPerPage = 256;

std::uint32_t word(const std::string &data, std::size_t at)
{
    if (data.size() < at + 2)
        return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at]) << 8
                                      | static_cast<unsigned char>(data[at + 1]));
}

// The text of an entry field: the last byte is always taken as the end.
std::string entryId(std::string_view field)
{
    field = field.substr(0, field.size() - 1);
    return std::string(field.substr(0, field.find('\0')));
}

} // namespace

Line DatabaseFamily::line(const Context &ctx) const
{
    return ctx.model() && ctx.model()->vexa01() ? Line::Vexa01 : Line::Vexa10;
}

bool DatabaseFamily::serves(std::uint32_t command) const
{
    switch (m_job) {
    case Job::List: return command == cmd::FingerprintListPage;
    case Job::MasterList: return command == cmd::MasterListPage;
    case Job::Delete: return command == cmd::DeleteUser;
    case Job::DeleteAll: return command == cmd::DeleteAll;
    case Job::SetMaster: return command == cmd::SetMaster;
    case Job::None: return false;
    }
    return false;
}

void DatabaseFamily::finish()
{
    m_job = Job::None;
    m_stopped = false;
    m_next = 0;
    m_ids.clear();
    m_entries.clear();
}

void DatabaseFamily::linkClosed(Context &) { finish(); }

void DatabaseFamily::stop()
{
    if (busy())
        m_stopped = true;
}

void DatabaseFamily::list(Context &ctx)
{
    finish();
    m_rows.clear();
    ++m_revision;
    m_job = Job::List;
    ctx.send(build::fingerprintListPage(false, 0));
}

bool DatabaseFamily::deleteUsers(Context &ctx, std::vector<std::string> ids)
{
    if (ids.empty())
        return false;
    finish();
    m_job = Job::Delete;
    m_ids = std::move(ids);
    ctx.send(build::deleteUser(line(ctx), m_ids[0]));
    return true;
}

void DatabaseFamily::deleteAll(Context &ctx, std::uint32_t which)
{
    finish();
    m_job = Job::DeleteAll;
    ctx.send(build::deleteAll(which));
}

bool DatabaseFamily::setMaster(Context &ctx, std::vector<std::string> ids, bool master)
{
    if (ids.empty())
        return false;
    finish();
    m_job = Job::SetMaster;
    m_master = master;
    m_ids = std::move(ids);
    ctx.send(build::setMaster(line(ctx), master, m_ids[0]));
    return true;
}

void DatabaseFamily::reply(Context &ctx, const Packet &p)
{
    if (m_stopped) {
        // The dialog is gone: nothing more is sent for this chain.
        finish();
        return;
    }
    switch (m_job) {
    case Job::List: return listPage(ctx, p, false);
    case Job::MasterList: return listPage(ctx, p, true);
    case Job::Delete: return deleted(ctx, p);
    case Job::DeleteAll: return deleted(ctx, p);
    case Job::SetMaster: return masterSet(ctx, p);
    case Job::None: return;
    }
}

void DatabaseFamily::listPage(Context &ctx, const Packet &p, bool masters)
{
    if (p.result() != result::Success) {
        finish();
        if (p.result() == result::Failed)
            ctx.message(MessageKind::Failure, masters ? kMasterListFailed : kListFailed);
        else if (p.result() == result::Canceled)
            ctx.message(MessageKind::Failure, masters ? kMasterListCanceled : kListCanceled);
        else
            ctx.message(MessageKind::Failure, resultText(p.result()));
        return;
    }
    const Model *model = ctx.model();
    const bool paged = model && (masters ? model->pagedMasterList : model->pagedFingerprintList);
    const std::size_t width = paged && line(ctx) == Line::Vexa01 ? 11 : 10;
    // Entries start at byte 4; a page never holds more than it says, nor
    // more than arrived.
    std::size_t count = p.data.size() > 4 ? (p.data.size() - 4) / width : 0;
    if (paged)
        count = std::min<std::size_t>({count, word(p.data, 0), kEntriesPerPage});
    for (std::size_t i = 0; i < count; ++i)
        m_entries.push_back(entryId(std::string_view(p.data).substr(4 + i * width, width)));

    const std::uint32_t page = (p.param2 >> 8) & 0xFF;
    const std::uint32_t last = p.param2 & 0xFF;
    if (paged && page < last) {
        ctx.send(masters ? build::masterListPage(page + 1) : build::fingerprintListPage(false, page + 1));
        return;
    }
    if (!masters) {
        for (std::string &id : m_entries)
            m_rows.push_back({std::move(id), false});
        m_entries.clear();
        m_job = Job::MasterList;
        ctx.send(build::masterListPage(0));
        return;
    }
    for (Row &row : m_rows)
        row.master = std::find(m_entries.begin(), m_entries.end(), row.id) != m_entries.end();
    finish();
    ++m_revision;
}

void DatabaseFamily::deleted(Context &ctx, const Packet &p)
{
    switch (p.result()) {
    case result::Success:
        if (m_job == Job::Delete && ++m_next < m_ids.size()) {
            ctx.send(build::deleteUser(line(ctx), m_ids[m_next]));
            return;
        }
        ctx.information().userCount = "User Count: " + std::to_string(p.param2);
        ctx.message(MessageKind::Success, kDeleted);
        list(ctx);
        return;
    case result::Failed: ctx.message(MessageKind::Failure, "Deletion failed."); break;
    case result::Canceled: ctx.message(MessageKind::Failure, "Deletion was canceled."); break;
    default: ctx.message(MessageKind::Failure, resultText(p.result())); break;
    }
    finish();
}

void DatabaseFamily::masterSet(Context &ctx, const Packet &p)
{
    if (p.result() != result::Success) {
        finish();
        ctx.message(MessageKind::Failure, p.result() == result::Failed ? kMasterFailed : resultText(p.result()));
        return;
    }
    // The row follows the module as each user changes, so a chain that
    // fails halfway shows what the module holds.
    for (Row &row : m_rows)
        if (row.id == m_ids[m_next])
            row.master = m_master;
    ++m_revision;
    if (++m_next < m_ids.size()) {
        ctx.send(build::setMaster(line(ctx), m_master, m_ids[m_next]));
        return;
    }
    finish();
}

} // namespace corvex
