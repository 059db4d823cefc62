#include "corvex/operations/master.h"

#include "corvex/results.h"

namespace corvex {

namespace {

constexpr std::uint32_t kProbe = 3;

Line lineOf(const Context &ctx) { return ctx.model() && ctx.model()->vexa01() ? Line::Vexa01 : Line::Vexa10; }

} // namespace

std::optional<std::string> checkNewPassword(const std::string &password, const std::string &confirm)
{
    if (password.empty() || confirm.empty())
        return std::string("Please type the password in both boxes");
    if (password != confirm)
        return std::string("The passwords you typed do not match. Please retype the new password in both boxes");
    return std::nullopt;
}

bool MasterFamily::serves(std::uint32_t command) const
{
    switch (command) {
    case cmd::EnterMaster: case cmd::EnterMasterFirst: case cmd::LeaveMaster: case cmd::SetDevicePassword:
    case cmd::DeleteMasterPassword:
        return true;
    default:
        return false;
    }
}

bool MasterFamily::servesMini(std::uint8_t command) const
{
    return command == cmd::EnterMaster || command == cmd::LeaveMaster;
}

void MasterFamily::click(Context &ctx)
{
    const bool minimized = ctx.protocol() == Protocol::Minimized;
    if (ctx.linkState() == LinkState::Master) {
        if (minimized)
            ctx.sendMini(mini::leaveMaster());
        else
            ctx.send(build::leaveMaster());
        return;
    }
    if (minimized) {
        ctx.sendMini(mini::enterMaster());
        return;
    }
    m_fingerprint = false;
    ctx.send(build::enterMaster(lineOf(ctx), kProbe, {}));
}

void MasterFamily::credential(Context &ctx, const MasterCredential &c)
{
    const Line line = lineOf(ctx);
    m_fingerprint = c.type == 0;
    if (m_firstProtocol) {
        // The older exchange knows the master fingerprint and the device
        // password only.
        if (c.type == 0)
            ctx.send(build::enterMasterFirst(line, 0, c.id));
        else if (c.type == 2)
            ctx.send(build::enterMasterFirst(line, 2, c.password));
        return;
    }
    switch (c.type) {
    case 0: ctx.send(build::enterMaster(line, 0, c.id)); break;
    case 1: ctx.send(build::enterMaster(line, 1, c.id, c.password)); break;
    case 2: ctx.send(build::enterMaster(line, 2, {}, c.password)); break;
    case 4: ctx.send(build::enterMaster(line, 4, c.id, c.templ)); break;
    case 5:
        if (line == Line::Vexa10)
            ctx.send(build::enterMaster(line, 5, c.id, c.templ));
        break;
    default: break;
    }
}

bool MasterFamily::setDevicePassword(Context &ctx, const std::string &password, const std::string &confirm)
{
    if (auto why = checkNewPassword(password, confirm)) {
        ctx.message(MessageKind::Warning, *why);
        return false;
    }
    ctx.send(build::setDevicePassword(password));
    return true;
}

void MasterFamily::deleteDevicePassword(Context &ctx) { ctx.send(build::deleteMasterPassword()); }

void MasterFamily::entered(Context &ctx)
{
    ctx.setLinkState(LinkState::Master);
    ctx.status("To enter master mode succeeded.");
}

void MasterFamily::answer(Context &ctx, const Packet &p)
{
    // PARAM2 (the type) 3 answers the probe: either no credential is needed
    // or the user chooses one.
    if (p.param2 == kProbe) {
        if (p.result() == result::Success) {
            entered(ctx);
            return;
        }
        m_firstProtocol = p.command == cmd::EnterMasterFirst;
        Prompt ask;
        ask.kind = Prompt::Kind::MasterCredential;
        ask.firstProtocol = m_firstProtocol;
        ctx.ask(ask);
        return;
    }
    switch (p.result()) {
    case result::Success: entered(ctx); break;
    case result::Failed: ctx.message(MessageKind::Failure, "To enter master mode failed."); break;
    case result::Canceled: ctx.message(MessageKind::Failure, "To enter master mode was canceled."); break;
    default: ctx.message(MessageKind::Failure, resultText(p.result())); break;
    }
    if ((p.result() == result::Success || p.result() == result::Failed) && m_fingerprint && QualityFamily::due(ctx))
        m_quality.query(ctx, QualityFamily::Asker::EnterMaster);
}

void MasterFamily::reply(Context &ctx, const Packet &p)
{
    const std::uint32_t code = p.result();
    switch (p.command) {
    case cmd::EnterMaster:
    case cmd::EnterMasterFirst:
        answer(ctx, p);
        break;
    case cmd::LeaveMaster:
        if (code == result::Success) {
            ctx.setLinkState(LinkState::Connected);
            ctx.status("Leave master mode");
        } else {
            ctx.message(MessageKind::Failure, resultText(code));
        }
        break;
    case cmd::SetDevicePassword:
        if (code == result::Success)
            ctx.message(MessageKind::Success, "To set master password succeeded.");
        else if (code == result::Failed)
            ctx.message(MessageKind::Failure, "To set master password failed.");
        else
            ctx.message(MessageKind::Failure, resultText(code));
        break;
    case cmd::DeleteMasterPassword:
        if (code == result::Success)
            ctx.message(MessageKind::Success, "To delete master password succeeded.");
        else if (code == result::Failed)
            ctx.message(MessageKind::Failure, "To delete master password failed.");
        else
            ctx.message(MessageKind::Failure, resultText(code));
        break;
    default:
        break;
    }
}

void MasterFamily::miniReply(Context &ctx, const MiniPacket &m)
{
    const std::uint8_t code = m[3];
    if (m[2] == cmd::LeaveMaster) {
        if (code == result::Success) {
            ctx.setLinkState(LinkState::Connected);
            ctx.status("Leave master mode");
        } else {
            ctx.message(MessageKind::Failure, "No master mode!!!");
        }
        return;
    }
    switch (code) {
    case result::Success:
        ctx.setLinkState(LinkState::Master);
        ctx.status("Enter master mode is succeeded");
        break;
    case result::Failed:
        ctx.message(MessageKind::Failure, "Entering master mode is failed.");
        ctx.status("Enter master mode is failed.");
        break;
    case result::CaptureTimeOut: ctx.message(MessageKind::Failure, "Not in time!!!"); break;
    case result::Canceled: ctx.message(MessageKind::Failure, "Entering master mode is canceled."); break;
    default: break;
    }
}

void MasterFamily::linkClosed(Context &)
{
    m_fingerprint = false;
    m_firstProtocol = false;
}

} // namespace corvex
