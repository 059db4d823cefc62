#include "corvex/operations/matching.h"

#include "corvex/results.h"

namespace corvex {

namespace {

constexpr std::uint16_t kIndexFirmware = 0x0155;

bool reportsIndex(const Context &ctx)
{
    return ctx.model() && ctx.model()->vexa01() && ctx.firmwareVersion() >= kIndexFirmware;
}

Line lineOf(const Context &ctx) { return ctx.model() && ctx.model()->vexa01() ? Line::Vexa01 : Line::Vexa10; }

// Success, failure and cancel texts of an operation; other codes go to the
// result table.
void show(Context &ctx, std::uint32_t code, const std::string &ok, const std::string &failed,
          const std::string &canceled)
{
    switch (code) {
    case result::Success: ctx.message(MessageKind::Success, ok); break;
    case result::Failed: ctx.message(MessageKind::Failure, failed); break;
    case result::Canceled: ctx.message(MessageKind::Failure, canceled); break;
    default: ctx.message(MessageKind::Failure, resultText(code)); break;
    }
}

const char *kPutFinger = "Put your fingertip on the reader...";

} // namespace

std::string identifiedId(const std::string &data)
{
    const std::string head = data.substr(0, 10);
    return head.substr(0, head.find('\0'));
}

int identifiedIndex(const std::string &data)
{
    return data.size() > 11 ? static_cast<unsigned char>(data[11]) : 0;
}

bool MatchingFamily::serves(std::uint32_t command) const
{
    switch (command) {
    case cmd::Verify: case cmd::Identify: case cmd::InstantMatching: case cmd::GetTemplate:
    case cmd::InstantVerify: case cmd::InstantIdentify:
        return true;
    default:
        return false;
    }
}

bool MatchingFamily::servesMini(std::uint8_t command) const { return command == cmd::Identify; }

void MatchingFamily::verify(Context &ctx, bool byPassword, const std::string &id, const std::string &password)
{
    const Line line = lineOf(ctx);
    const bool typed = byPassword && ctx.model() && ctx.model()->passwordVerifyPrompt;
    ctx.status(typed ? "Type your ID and Password..." : kPutFinger);
    ctx.send(byPassword ? build::verifyByPassword(line, id, password) : build::verifyByFingerprint(line, id));
}

void MatchingFamily::identify(Context &ctx)
{
    ctx.status(kPutFinger);
    if (ctx.protocol() == Protocol::Minimized)
        ctx.sendMini(mini::identify());
    else
        ctx.send(build::identify(reportsIndex(ctx) ? 1 : 0));
}

void MatchingFamily::instantMatching(Context &ctx, std::uint32_t cipher, const std::string &templ)
{
    const Line line = lineOf(ctx);
    ctx.send(build::instantMatching(line == Line::Vexa10 ? cipher : 0, line, templ));
}

void MatchingFamily::getTemplate(Context &ctx, std::uint32_t cipher)
{
    ctx.send(build::getTemplate(lineOf(ctx) == Line::Vexa10 ? cipher : 0));
}

void MatchingFamily::instantVerify(Context &ctx, const std::string &id, const std::string &templ)
{
    ctx.send(build::instantVerify(Line::Vexa01, id, templ));
}

void MatchingFamily::instantIdentify(Context &ctx, const std::string &templ)
{
    ctx.send(build::instantIdentify(ctx.firmwareVersion() > 0x0154 ? 1 : 0, templ));
}

void MatchingFamily::templateSaved(Context &ctx, const std::string &path, const std::string &error)
{
    if (error.empty())
        ctx.message(MessageKind::Success, "The template was saved as " + path + ".");
    else
        ctx.message(MessageKind::Failure, error);
}

void MatchingFamily::afterCapture(Context &ctx, const Packet &p, QualityFamily::Asker asker)
{
    if ((p.result() == result::Success || p.result() == result::Failed) && QualityFamily::due(ctx))
        m_quality.query(ctx, asker);
}

void MatchingFamily::identified(Context &ctx, const Packet &p, bool instant)
{
    if (p.result() != result::Success) {
        if (instant)
            show(ctx, p.result(), "", "Instant identify failed.", "Instant identify was canceled.");
        else
            show(ctx, p.result(), "", "Identification failed.", "Identification was canceled.");
        return;
    }
    const std::string id = identifiedId(p.data);
    if (reportsIndex(ctx)) {
        const std::string suffix = " (ID: " + id + ", Index: " + std::to_string(identifiedIndex(p.data)) + ")";
        ctx.message(MessageKind::Success, "Identification succeeded." + suffix);
        ctx.status("Identificatin succeeded." + suffix);
    } else {
        ctx.message(MessageKind::Success, "Identification succeeded. (ID: " + id + ")");
    }
}

void MatchingFamily::reply(Context &ctx, const Packet &p)
{
    using Asker = QualityFamily::Asker;
    const std::uint32_t code = p.result();
    switch (p.command) {
    case cmd::Verify:
        show(ctx, code,
             reportsIndex(ctx) ? "Verification succeeded. (Index : " + std::to_string(p.param2) + ")"
                               : std::string("Verification succeeded."),
             "Verification failed.", "Verification was canceled.");
        afterCapture(ctx, p, Asker::Verify);
        break;
    case cmd::Identify:
        identified(ctx, p, false);
        afterCapture(ctx, p, Asker::Identify);
        break;
    case cmd::InstantMatching:
        show(ctx, code, "Instant matching succeeded.", "Instant matching failed.", "Instant matching was canceled.");
        afterCapture(ctx, p, Asker::InstantMatching);
        break;
    case cmd::GetTemplate:
        if (code == result::Success) {
            const std::size_t width = templateWidth(lineOf(ctx));
            // The Vexa10 line gives what the reply carries; the Vexa01 line
            // a full template, so a short one is refused, not padded.
            if (p.data.empty() || (width == 404 && p.data.size() < width)) {
                ctx.message(MessageKind::Failure, resultText(result::InvalidDataSize));
            } else {
                Prompt save;
                save.kind = Prompt::Kind::SaveTemplate;
                save.data = width == 404 ? p.data.substr(0, width) : p.data;
                ctx.ask(save);
            }
        } else {
            show(ctx, code, "", "To get template failed.", "To get template was canceled.");
        }
        afterCapture(ctx, p, Asker::GetTemplate);
        break;
    case cmd::InstantVerify: {
        const bool longTexts = ctx.model() && ctx.model()->longInstantVerifyTexts;
        show(ctx, code,
             reportsIndex(ctx) ? "Instant Verification succeeded. (Index : " + std::to_string(p.param2) + ")"
                               : std::string("Instant Verification succeeded."),
             longTexts ? "Instant verification failed." : "Instant verify failed.",
             longTexts ? "Instant verification was canceled." : "Instant verify was canceled.");
        break;
    }
    case cmd::InstantIdentify:
        identified(ctx, p, true);
        afterCapture(ctx, p, Asker::Identify);
        break;
    default:
        break;
    }
}

void MatchingFamily::miniReply(Context &ctx, const MiniPacket &m)
{
    switch (m[3]) {
    case result::Success: ctx.message(MessageKind::Success, "Identification is succeeded."); break;
    case result::Failed:
        ctx.message(MessageKind::Failure, "Identification is failed.");
        ctx.status("Identification failed.");
        break;
    case result::CaptureTimeOut: ctx.message(MessageKind::Failure, "Time out!!!"); break;
    case result::Canceled: ctx.message(MessageKind::Failure, "Identification canceled."); break;
    default: break;
    }
}

} // namespace corvex
