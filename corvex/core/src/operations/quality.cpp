#include "corvex/operations/quality.h"

#include "corvex/results.h"

namespace corvex {

bool QualityFamily::serves(std::uint32_t command) const { return command == cmd::GetImageQuality; }

bool QualityFamily::due(const Context &ctx)
{
    const Model *m = ctx.model();
    if (!m)
        return false;
    return ctx.firmwareVersion() >= (m->vexa01() ? 0x0150 : 0x0120);
}

void QualityFamily::query(Context &ctx, Asker asker, Then then)
{
    m_asker = asker;
    m_then = std::move(then);
    ctx.send(build::getImageQuality());
}

void QualityFamily::reply(Context &ctx, const Packet &p)
{
    if (p.result() == result::Success) {
        m_quality = static_cast<int>(p.param2);
        ctx.status("Image Quality = " + std::to_string(p.param2));
    } else if (p.result() == result::Failed) {
        ctx.status("Quality check failed.");
    } else {
        ctx.message(MessageKind::Failure, resultText(p.result()));
    }
    // The step that waited for the quality goes on whatever the query gave:
    // the capture itself succeeded.
    Then then = std::move(m_then);
    m_then = {};
    if (then)
        then(ctx);
}

void QualityFamily::linkClosed(Context &)
{
    m_then = {};
    m_asker = Asker::None;
}

} // namespace corvex
