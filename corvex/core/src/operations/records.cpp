#include "corvex/operations/records.h"

#include "corvex/recordfile.h"
#include "corvex/results.h"

namespace corvex {

namespace {

Line lineOf(const Context &ctx) { return ctx.model() && ctx.model()->vexa01() ? Line::Vexa01 : Line::Vexa10; }

} // namespace

bool RecordsFamily::serves(std::uint32_t command) const
{
    if (command == cmd::FingerprintListPage)
        return m_job == Job::Count;   // only the count this family asked for
    return command == cmd::DownloadRecord || command == cmd::UploadRecord;
}

void RecordsFamily::finish()
{
    m_job = Job::None;
    m_question = false;
    m_progress = {};
    m_ids.clear();
    m_records.clear();
    m_pending.clear();
}

void RecordsFamily::linkClosed(Context &) { finish(); }

void RecordsFamily::fail(Context &ctx, std::uint32_t code)
{
    finish();
    ctx.message(MessageKind::Failure, resultText(code));
}

bool RecordsFamily::downloadIds(Context &ctx, std::vector<std::string> ids, int templateMode)
{
    if (busy() || ids.empty() || !ctx.model() || !ctx.model()->recordTransfer)
        return false;
    finish();
    m_job = Job::Download;
    m_byId = true;
    m_mode = templateMode;
    m_ids = std::move(ids);
    m_total = m_ids.size();
    m_next = 0;
    requestNext(ctx);
    return true;
}

bool RecordsFamily::downloadAll(Context &ctx, int templateMode)
{
    if (busy() || !ctx.model() || !ctx.model()->recordTransfer)
        return false;
    finish();
    m_job = Job::Count;
    m_byId = false;
    m_mode = templateMode;
    ctx.send(build::fingerprintListPage(true, 0));
    return true;
}

void RecordsFamily::requestNext(Context &ctx)
{
    const std::uint32_t kind = m_mode == 2 ? 1 : 2;
    if (m_byId)
        ctx.send(build::downloadRecord(0, kind, lineOf(ctx), m_ids[m_next]));
    else
        ctx.send(build::downloadRecord(m_next == 0 ? 1 : 2, kind, lineOf(ctx)));
}

bool RecordsFamily::upload(Context &ctx, std::vector<std::string> records, int templateMode)
{
    if (busy() || records.empty() || !ctx.model())
        return false;
    const std::size_t size = recordSize(lineOf(ctx), templateMode);
    for (const std::string &r : records)
        if (r.size() != size) {
            ctx.message(MessageKind::Failure, kWrongRecord);
            return false;
        }
    finish();
    m_job = Job::Upload;
    m_mode = templateMode;
    m_records = std::move(records);
    m_total = m_records.size();
    m_next = 0;
    m_progress.open = m_progress.shown = true;
    m_progress.total = static_cast<int>(m_total);
    ctx.send(build::uploadRecord(m_mode == 2 ? 1 : 2, m_records[0]));
    return true;
}

void RecordsFamily::answerQuit(Context &ctx, bool quit)
{
    if (!m_question)
        return;
    m_question = false;
    if (quit) {
        finish();
        return;
    }
    m_progress.shown = true;
    uploaded(ctx, m_held);
}

void RecordsFamily::written(Context &ctx, const std::string &failure)
{
    m_ready.clear();
    if (failure.empty())
        ctx.message(MessageKind::Success, kDownloaded);
    else
        ctx.message(MessageKind::Failure, failure);
}

void RecordsFamily::reply(Context &ctx, const Packet &p)
{
    switch (m_job) {
    case Job::Count:
        if (p.command != cmd::FingerprintListPage)
            return;
        if (p.result() != result::Success)
            return fail(ctx, p.result());
        m_total = p.data.size() >= 2 ? static_cast<std::size_t>(static_cast<unsigned char>(p.data[0]) << 8
                                                                | static_cast<unsigned char>(p.data[1]))
                                     : 0;
        if (m_total == 0) {
            finish();
            ++m_downloadCount;   // nothing to write: the transfer is complete
            return;
        }
        m_job = Job::Download;
        m_next = 0;
        requestNext(ctx);
        return;
    case Job::Download:
        if (p.command == cmd::DownloadRecord)
            downloaded(ctx, p);
        return;
    case Job::Upload:
        if (p.command != cmd::UploadRecord)
            return;
        if (!m_progress.shown) {
            m_held = p;
            m_question = true;
            return;
        }
        uploaded(ctx, p);
        return;
    case Job::None: return;
    }
}

void RecordsFamily::downloaded(Context &ctx, const Packet &p)
{
    if (p.result() != result::Success)
        return fail(ctx, p.result());
    const auto info = readRecord(p.data, lineOf(ctx), m_mode);
    if (!info)
        return fail(ctx, result::InvalidDataSize);
    m_pending.push_back({recordFileName(info->id), p.data});
    if (++m_next < m_total) {
        requestNext(ctx);
        return;
    }
    m_ready = std::move(m_pending);
    finish();
    ++m_downloadCount;
}

void RecordsFamily::uploaded(Context &ctx, const Packet &p)
{
    if (p.result() != result::Success)
        return fail(ctx, p.result());
    m_progress.done = static_cast<int>(++m_next);
    if (m_next < m_total) {
        ctx.send(build::uploadRecord(m_mode == 2 ? 1 : 2, m_records[m_next]));
        return;
    }
    finish();
    ctx.message(MessageKind::Success, kUploaded);
}

} // namespace corvex
