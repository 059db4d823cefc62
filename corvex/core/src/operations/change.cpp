#include "corvex/operations/change.h"

#include "corvex/results.h"

namespace corvex {

namespace {

constexpr std::uint16_t kTemplateModeFirmware = 0x0130;
constexpr std::uint16_t kQualityLiftFirmware = 0x0150;
constexpr std::uint32_t kTemplateModeOption = 3;

std::uint32_t bigEndian(const std::string &data, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(data[at + i]);
    return v;
}

} // namespace

std::uint32_t ChangeFamily::firstCode(int index)
{
    switch (index) {
    case 0: return 1;
    case 1: return 2;
    case 2: case 4: return 16;
    case 6: case 7: return 19;
    case 3: case 5: return 32;
    case 8: case 9: return 35;
    default: return 0;
    }
}

std::uint32_t ChangeFamily::secondCode(std::uint32_t code, int index)
{
    switch (code) {
    case 16: return index == 2 ? 17 : 18;
    case 19: return index == 6 ? 20 : 21;
    case 32: return index == 3 ? 33 : 34;
    case 35: return index == 8 ? 36 : 37;
    default: return 0;
    }
}

bool ChangeFamily::serves(std::uint32_t command) const
{
    if (command == cmd::GetSystemOption)
        return m_wait == Wait::TemplateMode;
    return command == cmd::ChangeEntry;
}

void ChangeFamily::ask(Context &ctx, Prompt::Kind kind, Wait wait)
{
    m_wait = wait;
    Prompt p;
    p.kind = kind;
    p.templateMode = m_mode;
    ctx.ask(p);
}

void ChangeFamily::click(Context &ctx)
{
    if (!ctx.model() || !ctx.model()->vexa01())
        return;
    if (ctx.firmwareVersion() >= kTemplateModeFirmware) {
        m_wait = Wait::TemplateMode;
        ctx.send(build::getSystemOption(kTemplateModeOption));
        return;
    }
    m_mode = 2;
    ask(ctx, Prompt::Kind::Change, Wait::Nothing);
}

void ChangeFamily::send(Context &ctx, std::uint32_t code, std::uint32_t privilege, std::string data)
{
    m_code = code;
    ctx.send(build::changeEntry(code, privilege, std::move(data)));
}

void ChangeFamily::start(Context &ctx, const ChangeRequest &request)
{
    const std::uint32_t code = firstCode(request.index);
    if (!code || !offered(request.index, m_mode))
        return;
    m_request = request;
    m_wait = Wait::Nothing;
    const std::string id = idField(Line::Vexa01, request.id);
    switch (code) {
    case 1: send(ctx, code, request.privilege, id); break;
    case 2: send(ctx, code, 0, id + passwordField(request.password)); break;
    case 16: case 19: send(ctx, code, 0, id + templateField(Line::Vexa01, request.templ)); break;
    default:
        send(ctx, code, 0, id);
        ctx.status("Put your fingertip on the reader...");
        break;
    }
}

void ChangeFamily::secondTemplate(Context &ctx, const std::optional<std::string> &templ)
{
    if (m_wait != Wait::Template)
        return;
    m_wait = Wait::Nothing;
    if (!templ)
        return;
    send(ctx, secondCode(m_code, m_request.index), 0,
         idField(Line::Vexa01, m_request.id) + templateField(Line::Vexa01, *templ));
}

void ChangeFamily::askLift(Context &ctx) { ask(ctx, Prompt::Kind::ChangeLift, Wait::Lift); }

void ChangeFamily::lifted(Context &ctx, bool ok)
{
    if (m_wait != Wait::Lift)
        return;
    m_wait = Wait::Nothing;
    if (!ok)
        return;
    send(ctx, secondCode(m_code, m_request.index), 0, idField(Line::Vexa01, m_request.id));
    ctx.status("Put your fingertip on the reader...");
}

void ChangeFamily::reply(Context &ctx, const Packet &p)
{
    const std::uint32_t code = p.result();
    if (p.command == cmd::GetSystemOption) {
        m_wait = Wait::Nothing;
        if (code != result::Success) {
            ctx.message(MessageKind::Failure, resultText(code));
            return;
        }
        m_mode = p.data.size() >= 8 ? static_cast<int>(bigEndian(p.data, 4)) : 2;
        ask(ctx, Prompt::Kind::Change, Wait::Nothing);
        return;
    }
    if (code != result::Success) {
        m_wait = Wait::Nothing;
        switch (code) {
        case result::Failed: ctx.message(MessageKind::Failure, "To change FP DB failed."); break;
        case result::Canceled: ctx.message(MessageKind::Failure, "To change FP DB was canceled"); break;
        default: ctx.message(MessageKind::Failure, resultText(code)); break;
        }
        return;
    }
    switch (m_code) {
    case 1: ctx.message(MessageKind::Success, "To change privilege succeeded."); break;
    case 2: ctx.message(MessageKind::Success, "To change password succeeded."); break;
    case 16:
    case 19:
        ask(ctx, Prompt::Kind::ChangeTemplate, Wait::Template);
        break;
    case 32:
    case 35:
        // From firmware 0x0150 the quality reply brings the lift dialog.
        if (ctx.firmwareVersion() >= kQualityLiftFirmware) {
            m_quality.query(ctx, QualityFamily::Asker::DatabaseChange, [this](Context &c) { askLift(c); });
        } else {
            ctx.status("Lift your fingertip.");
            askLift(ctx);
        }
        break;
    case 17: case 18: case 20: case 21:
        ctx.message(MessageKind::Success, "To change template succeeded.");
        break;
    case 33: case 34: case 36: case 37:
        ctx.message(MessageKind::Success, "To change template succeeded.");
        if (QualityFamily::due(ctx))
            m_quality.query(ctx, QualityFamily::Asker::DatabaseChange);
        break;
    default:
        break;
    }
}

void ChangeFamily::linkClosed(Context &)
{
    m_wait = Wait::Nothing;
    m_code = 0;
}

} // namespace corvex
