#include "corvex/operations/enrolment.h"

#include "corvex/results.h"

namespace corvex {

namespace {

constexpr std::uint16_t kTemplateModeFirmware = 0x0130;
constexpr std::uint32_t kStepWithId = 0, kStepAutoId = 16, kStepSame = 1, kStepDifferent = 2, kStepSecondFirst = 3,
                        kStepSecondSame = 4, kStepSecondDifferent = 5;

Line lineOf(const Context &ctx) { return ctx.model() && ctx.model()->vexa01() ? Line::Vexa01 : Line::Vexa10; }

std::uint32_t bigEndian(const std::string &data, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(data[at + i]);
    return v;
}

} // namespace

bool EnrolmentFamily::serves(std::uint32_t command) const
{
    if (command == cmd::GetSystemOption)
        return m_wait == Wait::TemplateMode;   // only the read this family asked for
    return command == cmd::Enrol || command == cmd::FirstScanReply || command == cmd::SecondScan;
}

bool EnrolmentFamily::servesMini(std::uint8_t command) const { return command == cmd::Enrol; }

bool EnrolmentFamily::twoFingers(const Context &ctx) const
{
    return lineOf(ctx) == Line::Vexa01 && m_mode != 2;
}

// Vexa3030 and Vexa3040 take every next scan from the quality reply,
// whatever their firmware.
bool EnrolmentFamily::alwaysQuality(const Context &ctx) const
{
    return ctx.model() && ctx.model()->line == Line::Vexa10 && !ctx.model()->enrolLiftStepText;
}

void EnrolmentFamily::ask(Context &ctx, Prompt::Kind kind, Wait wait)
{
    m_wait = wait;
    Prompt p;
    p.kind = kind;
    p.templateMode = m_mode;
    ctx.ask(p);
}

void EnrolmentFamily::click(Context &ctx)
{
    m_counter = 0;
    if (ctx.protocol() == Protocol::Minimized) {
        ctx.status("Put your fingertip on the reader...");
        m_miniScan = 0;
        ctx.sendMini(mini::enrol(0));
        return;
    }
    if (lineOf(ctx) == Line::Vexa01 && ctx.firmwareVersion() >= kTemplateModeFirmware) {
        m_wait = Wait::TemplateMode;
        ctx.send(build::getSystemOption(kTemplateModeOption));
        return;
    }
    m_mode = 2;
    askDialog(ctx);
}

void EnrolmentFamily::askDialog(Context &ctx) { ask(ctx, Prompt::Kind::Enrol, Wait::Nothing); }

void EnrolmentFamily::start(Context &ctx, const EnrolRequest &request)
{
    m_request = request;
    m_counter = 1;
    m_wait = Wait::Nothing;
    if (twoFingers(ctx))
        ctx.message(MessageKind::Information, "1st Finger Register");
    const Line line = lineOf(ctx);
    if (request.autoId)
        ctx.send(build::enrolStep(line, request.authority, kStepAutoId));
    else
        ctx.send(build::enrolStep(line, request.authority, kStepWithId, request.id, request.password));
    ctx.status("Put your fingertip on the reader...");
}

void EnrolmentFamily::send(Context &ctx, std::uint32_t step)
{
    ctx.send(build::enrolStep(lineOf(ctx), m_request.authority, step));
}

void EnrolmentFamily::complete(Context &ctx, std::uint32_t userCount)
{
    ctx.information().userCount = "User Count: " + std::to_string(userCount);
    ctx.message(MessageKind::Success, "Enrollment succeeded.");
}

// The step after a successful scan: asked at once, or from the quality reply.
void EnrolmentFamily::nextStep(Context &ctx)
{
    if (!twoFingers(ctx)) {
        if (m_counter == 1)
            ask(ctx, Prompt::Kind::Lift, Wait::Lift);
        return;
    }
    switch (m_counter) {
    case 1: ask(ctx, Prompt::Kind::Lift, Wait::Lift); break;
    case 2: ask(ctx, Prompt::Kind::SecondFinger, Wait::SecondFinger); break;
    case 3: ask(ctx, Prompt::Kind::Lift, Wait::Lift); break;
    case 4: complete(ctx, m_userCount); break;
    default: break;
    }
}

void EnrolmentFamily::lifted(Context &ctx, bool ok)
{
    if (m_wait != Wait::Lift)
        return;
    m_wait = Wait::Nothing;
    if (!ok) {
        m_counter = 0;
        return;
    }
    const bool different = m_request.differentFinger;
    if (!twoFingers(ctx)) {
        send(ctx, different ? kStepDifferent : kStepSame);
    } else if (m_counter == 1) {
        m_counter = 2;
        send(ctx, different ? kStepDifferent : kStepSame);
    } else if (m_counter == 3) {
        m_counter = 4;
        send(ctx, different ? kStepSecondDifferent : kStepSecondSame);
    }
    ctx.status("Put your fingertip on the reader...");
}

void EnrolmentFamily::secondFinger(Context &ctx, bool ok)
{
    if (m_wait != Wait::SecondFinger)
        return;
    m_wait = Wait::Nothing;
    if (!ok) {
        m_counter = 0;
        return;
    }
    m_counter = 3;
    send(ctx, kStepSecondFirst);
    ctx.status("Put your fingertip on the reader...");
}

void EnrolmentFamily::scanDone(Context &ctx, std::uint32_t userCount)
{
    const bool quality = alwaysQuality(ctx) || QualityFamily::due(ctx);
    if (!twoFingers(ctx)) {
        if (userCount != 0) {
            complete(ctx, userCount);
            if (quality) {
                ++m_counter;
                m_quality.query(ctx, QualityFamily::Asker::Enrolment);
            }
            return;
        }
        if (quality) {
            m_quality.query(ctx, QualityFamily::Asker::Enrolment, [this](Context &c) { nextStep(c); });
            return;
        }
        if (ctx.model() && ctx.model()->enrolLiftStepText)
            ctx.status("Lift your fingertip.");
        nextStep(ctx);
        return;
    }
    m_userCount = userCount;
    if (quality)
        m_quality.query(ctx, QualityFamily::Asker::Enrolment, [this](Context &c) { nextStep(c); });
    else
        nextStep(ctx);
}

void EnrolmentFamily::reply(Context &ctx, const Packet &p)
{
    const std::uint32_t code = p.result();
    if (p.command == cmd::GetSystemOption) {
        m_wait = Wait::Nothing;
        if (code != result::Success) {
            ctx.message(MessageKind::Failure, resultText(code));
            return;
        }
        m_mode = p.data.size() >= 8 ? static_cast<int>(bigEndian(p.data, 4)) : 2;
        askDialog(ctx);
        return;
    }
    if (p.command == cmd::FirstScanReply) {
        // The first scan of the two-scan exchange: the second follows.
        if (code == result::Success) {
            ctx.status("Put your fingertip on the reader...");
            ctx.send(build::secondScan(m_request.authority));
        } else {
            ctx.message(MessageKind::Failure, code == result::Failed ? "Enrollment failed." : resultText(code));
        }
        return;
    }
    if (p.command == cmd::SecondScan) {
        if (code == result::Success)
            complete(ctx, p.param2);
        else
            ctx.message(MessageKind::Failure, code == result::Failed ? "Enrollment failed." : resultText(code));
        return;
    }
    if (code == result::Success) {
        scanDone(ctx, p.param2);
        return;
    }
    switch (code) {
    case result::Failed: ctx.message(MessageKind::Failure, "Enrollment failed."); break;
    case result::Canceled: ctx.message(MessageKind::Failure, "Enrollment was canceled."); break;
    default: ctx.message(MessageKind::Failure, resultText(code)); break;
    }
    m_wait = Wait::Nothing;
    const bool quality = alwaysQuality(ctx) || QualityFamily::due(ctx);
    if ((code == result::Failed || code == result::AnotherFinger) && quality) {
        m_counter = kFailed;
        m_quality.query(ctx, QualityFamily::Asker::Enrolment);
    } else {
        m_counter = 0;
    }
}

void EnrolmentFamily::miniLifted(Context &ctx, bool ok)
{
    if (m_wait != Wait::MiniLift)
        return;
    m_wait = Wait::Nothing;
    if (!ok)
        return;
    m_miniScan = 1;
    ctx.sendMini(mini::enrol(1));
}

void EnrolmentFamily::miniReply(Context &ctx, const MiniPacket &m)
{
    switch (m[3]) {
    case result::Success:
        if (m_miniScan == 0) {
            ctx.status("Lift your fingertip");
            ask(ctx, Prompt::Kind::MiniLift, Wait::MiniLift);
        } else {
            m_miniScan = 0;
            ctx.message(MessageKind::Success, "Enrollment succeeded.");
        }
        return;
    case result::Failed: ctx.message(MessageKind::Failure, "Enrollment is failed."); break;
    case result::NotMaster: ctx.message(MessageKind::Failure, "No master mode!!!"); break;
    case result::DbFull: ctx.message(MessageKind::Failure, "DB is full!!!"); break;
    case result::CaptureTimeOut: ctx.message(MessageKind::Failure, "Time out!!!"); break;
    case result::InvalidParameter: ctx.message(MessageKind::Failure, "Invalid parameter!!!"); break;
    case result::Canceled:
        ctx.message(MessageKind::Failure, "Enrollment is canceled");
        ctx.status("Enrollment is canceled!!!");
        break;
    case result::AnotherFinger: ctx.message(MessageKind::Failure, "Another fingerprint!!!"); break;
    default: return;
    }
    m_miniScan = 0;
}

void EnrolmentFamily::linkClosed(Context &)
{
    m_wait = Wait::Nothing;
    m_counter = 0;
    m_miniScan = 0;
}

} // namespace corvex
