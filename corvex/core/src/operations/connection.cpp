#include "corvex/operations/connection.h"

#include "corvex/results.h"

#include <cstdio>

namespace corvex {

namespace {

std::string format(const char *fmt, unsigned a, unsigned b = 0)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

} // namespace

bool ConnectionFamily::serves(std::uint32_t command) const
{
    switch (command) {
    case cmd::Connect: case cmd::SetBaud: case cmd::FirmwareReply: case cmd::GetFirmwareVersion:
    case cmd::GetDeviceInfo: case cmd::SetTime:
        return true;
    default:
        return false;
    }
}

bool ConnectionFamily::servesMini(std::uint8_t command) const
{
    return command == cmd::Connect || command == cmd::SetBaud;
}

bool ConnectionFamily::searching(const Context &ctx) const
{
    return ctx.timerRunning(TimerId::ConnectReply) || ctx.timerRunning(TimerId::ConnectPause);
}

void ConnectionFamily::click(Context &ctx)
{
    if (ctx.linkState() != LinkState::Disconnected) {
        ctx.setLinkState(LinkState::Disconnected);   // closes the port
        return;
    }
    if (searching(ctx))
        return;   // one search at a time
    attempt(ctx);
}

void ConnectionFamily::attempt(Context &ctx)
{
    if (!ctx.portOpen() && !ctx.openPort()) {
        m_step = 0;
        ctx.message(MessageKind::Failure, "Opening '" + portName(ctx.settings().comPort) + "' failed.");
        return;
    }
    if (ctx.protocol() == Protocol::General)
        ctx.send(build::connect());
    else
        ctx.sendMini(mini::connect());
    ctx.startTimer(TimerId::ConnectReply, kReplyTime);
}

void ConnectionFamily::timer(Context &ctx, TimerId id)
{
    if (id == TimerId::ConnectReply) {
        ctx.closePort();
        ctx.startTimer(TimerId::ConnectPause, kPause);
    } else if (id == TimerId::ConnectPause) {
        ++m_step;
        if (m_step <= 6) {
            ctx.setSpeed(kSearch[m_step - 1]);
            attempt(ctx);
        } else {
            m_step = 0;
            ctx.message(MessageKind::Failure, "Connection is failed.");
        }
    }
}

void ConnectionFamily::linkClosed(Context &ctx)
{
    // A port change or a new PC speed ends a search under way.
    m_step = 0;
    ctx.stopTimer(TimerId::ConnectReply);
    ctx.stopTimer(TimerId::ConnectPause);
}

void ConnectionFamily::connected(Context &ctx, const std::string &userCount)
{
    ctx.stopTimer(TimerId::ConnectReply);
    ctx.stopTimer(TimerId::ConnectPause);
    m_step = 0;
    ctx.setLinkState(LinkState::Connected);
    ctx.message(MessageKind::Information, "Connection succeeded.");
    ctx.information().userCount = userCount;
    ctx.saveSettings();
    ctx.information().baudRate = format("Baud Rate: %dbps", static_cast<unsigned>(ctx.speed()));
    ctx.send(build::getDeviceInfo());
}

void ConnectionFamily::reply(Context &ctx, const Packet &p)
{
    switch (p.command) {
    case cmd::Connect:
        if (p.result() == result::Success)
            connected(ctx, format("User Count: %d", p.param2));
        else
            ctx.message(MessageKind::Failure, resultText(p.result()));
        break;
    case cmd::GetDeviceInfo:
        deviceInformation(ctx, p);
        break;
    case cmd::GetFirmwareVersion:
        if (p.result() == result::Success)
            firmwareVersion(ctx, static_cast<std::uint16_t>(p.param2));
        else
            ctx.message(MessageKind::Failure, resultText(p.result()));
        break;
    case cmd::FirmwareReply:
        firmwareVersion(ctx, static_cast<std::uint16_t>(p.param1 & 0xFFFF));
        break;
    case cmd::SetBaud:
        setBaudResult(ctx, p.result());
        break;
    case cmd::SetTime:
        if (p.result() == result::Success)
            ctx.message(MessageKind::Success, "To set time succeeded.");
        else
            ctx.message(MessageKind::Failure, resultText(p.result()));
        break;
    default:
        break;
    }
}

void ConnectionFamily::miniReply(Context &ctx, const MiniPacket &p)
{
    if (p[2] == cmd::Connect && p[3] == result::Success)
        connected(ctx, "User Count: xx");
    else if (p[2] == cmd::SetBaud)
        setBaudResult(ctx, p[3]);
}

void ConnectionFamily::deviceInformation(Context &ctx, const Packet &p)
{
    if (p.errCode == kErrUnknownCommand) {
        ctx.status("Invalid Command!!!");
        return;
    }
    if (p.result() == result::Success) {
        if (!findModel(p.param2)) {
            // The selected model stays: every later action would only say
            // that the device is not supported.
            ctx.message(MessageKind::Failure, kUnsupportedDevice);
            return;
        }
        ctx.setDeviceType(p.param2);
        ctx.send(build::getFirmwareVersion());
    } else if (p.result() == result::Canceled) {
        ctx.message(MessageKind::Failure, "The command was canceled.");
        ctx.status("To get device infomation was canceled.");
    }
}

void ConnectionFamily::firmwareVersion(Context &ctx, std::uint16_t word)
{
    ctx.information().firmware = format("Firmware Version: %x.%02x", word >> 8, word & 0xFF);
    ctx.setFirmwareVersion(word);
    if (ctx.model() && ctx.model()->vexa01())
        ctx.send(build::setTime(ctx.localTime()));
}

void ConnectionFamily::sendSetBaud(Context &ctx, int baud)
{
    if (ctx.protocol() == Protocol::General)
        ctx.send(build::setBaud(baud));
    else
        ctx.sendMini(mini::setBaud(baud));
}

void ConnectionFamily::setBaudResult(Context &ctx, std::uint32_t code)
{
    switch (code) {
    case result::Success: ctx.status("Set baudrate is succeeded."); break;
    case result::Failed: ctx.status("Set baudrate is failed."); break;
    case result::InvalidParameter: ctx.status("Invalid parameter!!!"); break;
    case result::Canceled: ctx.status("Set baudrate is canceled"); break;
    default: ctx.message(MessageKind::Failure, resultText(code)); break;
    }
}

} // namespace corvex
