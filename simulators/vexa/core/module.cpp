#include "module.h"

#include "corvex/models.h"
#include "corvex/results.h"

namespace vexasim {

using namespace corvex;

namespace {

int bcdValue(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >> 4) * 10 + (b & 15);
}

char bcd(int v) { return static_cast<char>(((v / 10) % 10) * 16 + v % 10); }

int speedOf(std::uint32_t code)
{
    switch (code) {
    case 0: return 115200;
    case 1: return 57600;
    case 2: return 38400;
    case 3: return 19200;
    case 4: return 9600;
    case 5: return 14400;
    default: return 0;
    }
}

Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t param2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = param2;
    p.data = std::move(data);
    return p;
}

} // namespace

Module::Module(ModuleConfig config, Faults faults)
    : m_config(config),
      m_bio(findModel(config.deviceType) && findModel(config.deviceType)->vexa01() ? Line::Vexa01 : Line::Vexa10,
            config.firmware),
      m_faults(std::move(faults))
{
    CaptureConfig images;
    images.timeout = m_config.captureTimeout;
    setImages(std::make_shared<SyntheticFinger>(), images);
}

void Module::setImages(std::shared_ptr<ImageProvider> provider, CaptureConfig config)
{
    const Model *m = findModel(m_config.deviceType);
    m_sensor = std::make_shared<SensorFinger>(std::move(provider));
    m_capture = std::make_unique<ImageCapture>(m ? m->imageWidth : 248, m ? m->imageHeight : 292, m_sensor, config);
}

std::optional<Micros> Module::nextDeadline() const { return m_capture->deadline(); }

std::vector<Emission> Module::tick(Micros now)
{
    m_out.clear();
    m_now = now;
    if (auto r = m_capture->tick(now))
        answer(*r);
    return std::move(m_out);
}

void Module::deliver(const std::vector<BioReply> &replies)
{
    for (const BioReply &r : replies) {
        if (r.minimized)
            emit(toBytes(r.frame));
        else
            answer(r.packet);
    }
}

std::vector<Emission> Module::placeFinger(std::string_view pgm, std::string *error)
{
    m_out.clear();
    deliver(m_bio.place(pgm, error));
    if (m_bio.fingerPlaced())
        if (auto image = suite::parsePgm(pgm))
            m_sensor->place(std::move(*image));
    return std::move(m_out);
}

std::optional<std::uint64_t> Module::captureWait() const
{
    if (!m_bio.waiting())
        return std::nullopt;
    return m_bio.waitNumber();
}

std::vector<Emission> Module::captureTimedOut(std::uint64_t wait)
{
    m_out.clear();
    deliver(m_bio.timeOut(wait));
    return std::move(m_out);
}

Line Module::line() const
{
    const Model *m = findModel(m_config.deviceType);
    return m && m->vexa01() ? Line::Vexa01 : Line::Vexa10;
}

std::vector<Emission> Module::receive(std::string_view bytes, int lineBaud, Micros now)
{
    m_out.clear();
    m_now = now;
    if (lineBaud != m_config.baud) {
        // Framing errors: nothing of it makes sense to the module.
        m_parser.reset();
        return {};
    }
    m_parser.feed(bytes, *this);
    if (m_pendingBaud) {
        m_config.baud = m_pendingBaud;   // after the reply went out at the old speed
        m_pendingBaud = 0;
    }
    return std::move(m_out);
}

void Module::emit(std::string bytes)
{
    if (m_faults.silent)
        return;
    bytes.insert(0, m_faults.noise);
    if (!m_faults.split) {
        m_out.push_back({m_config.replyDelay, std::move(bytes), false});
        return;
    }
    for (std::size_t at = 0; at < bytes.size(); at += 7)
        m_out.push_back({at == 0 ? m_config.replyDelay : 2000, bytes.substr(at, 7), false});
}

void Module::answer(Packet p)
{
    std::string bytes = encode(p);
    if (m_faults.badHeader > 0) {
        --m_faults.badHeader;
        bytes[kHeaderSize - 1] = static_cast<char>(bytes[kHeaderSize - 1] ^ 0x01);
    } else if (!p.data.empty() && m_faults.badData > 0) {
        --m_faults.badData;
        bytes.back() = static_cast<char>(bytes.back() ^ 0x01);
    }
    if (m_faults.concat)
        bytes += encode(reply(cmd::FirmwareReply, m_config.firmware));
    emit(std::move(bytes));
}

void Module::answerMini(std::uint8_t command, std::uint8_t result, std::uint8_t param)
{
    emit(toBytes(makeMini(command, result, param)));
}

bool Module::setBaud(std::uint32_t code)
{
    const int speed = speedOf(code);
    if (!speed)
        return false;
    m_pendingBaud = speed;
    return true;
}

void Module::checksumError(ChecksumError, const Packet &header, bool minimized)
{
    // Minimized frames have no way to say it; General commands are answered
    // with ERR CODE 2.
    if (minimized)
        return;
    Packet p = reply(header.command, 0);
    p.errCode = kErrChecksum;
    answer(p);
}

void Module::miniPacket(const MiniPacket &m)
{
    Packet seen;
    seen.command = m[2];
    seen.param1 = m[3];
    seen.param2 = m[4];
    m_commands.push_back(seen);
    switch (m[2]) {
    case cmd::Connect: answerMini(cmd::Connect, result::Success); break;
    case cmd::SetBaud:
        if (line() == Line::Vexa10)
            answerMini(cmd::SetBaud, setBaud(m[3]) ? result::Success : result::InvalidParameter);
        break;
    case cmd::Cancel: deliver(m_bio.cancel(true)); break;
    case cmd::Status: answerMini(cmd::Status, m_bio.waiting() ? 1 : 0); break;
    default:
        if (Biometrics::servesMini(m[2]))
            deliver(m_bio.mini(m));
        break;
    }
}

void Module::generalPacket(const Packet &p)
{
    m_commands.push_back(p);
    if (m_faults.errCode2 > 0) {
        --m_faults.errCode2;
        Packet r = reply(p.command, 0);
        r.errCode = kErrChecksum;
        answer(r);
        return;
    }
    const bool vexa01 = line() == Line::Vexa01;
    auto unknown = [&] {
        Packet r = reply(p.command, 0);
        r.errCode = kErrUnknownCommand;
        answer(r);
    };
    if (m_faults.unknown.count(p.command)) {
        unknown();
        return;
    }
    if (m_faults.miniReplies && mini::carries(static_cast<std::uint8_t>(p.command))) {
        switch (p.command) {
        case cmd::Connect: answerMini(cmd::Connect, result::Success); return;
        case cmd::Cancel: answerMini(cmd::Cancel, result::Idle); return;
        case cmd::Status: answerMini(cmd::Status, 0); return;
        default: break;
        }
    }
    if (auto r = m_options.handle(p, m_bio.users().templateMode)) {
        answer(*r);
        return;
    }
    if (auto r = m_log.handle(p)) {
        answer(*r);
        return;
    }
    if (auto r = m_userArea.handle(p, vexa01)) {
        answer(*r);
        return;
    }
    if (auto r = m_records.handle(p, m_bio.users(), m_bio.master(), m_clock)) {
        answer(*r);
        return;
    }
    switch (p.command) {
    case cmd::Connect:
        answer(reply(cmd::Connect, result::Success,
                     m_config.userCount + static_cast<std::uint32_t>(m_bio.users().count())));
        break;
    case cmd::SetBaud:
        if (vexa01)
            unknown();
        else
            answer(reply(cmd::SetBaud, setBaud(p.param2) ? result::Success : result::InvalidParameter));
        break;
    case cmd::GetFirmwareVersion: answer(reply(cmd::GetFirmwareVersion, result::Success, m_config.firmware)); break;
    case cmd::GetDeviceInfo: answer(reply(cmd::GetDeviceInfo, result::Success, m_config.deviceType)); break;
    case cmd::Cancel:
        if (auto r = m_capture->cancel()) {
            answer(*r);
            answer(reply(cmd::Cancel, result::Success));
        } else {
            deliver(m_bio.cancel(false));
        }
        break;
    case cmd::ReadImageBlock:
        if (auto r = m_capture->request(p.param2, m_now))
            answer(*r);
        break;
    case cmd::Status:
        answer(reply(cmd::Status, result::Success, m_bio.waiting() || m_capture->waiting() ? 1 : 0));
        break;
    case cmd::SetTime:
        if (!vexa01) {
            unknown();
        } else if (p.data.size() < 7) {
            answer(reply(cmd::SetTime, result::InvalidData));
        } else {
            m_clock = {bcdValue(p.data[0]) * 100 + bcdValue(p.data[1]), bcdValue(p.data[2]), bcdValue(p.data[3]),
                       bcdValue(p.data[4]),       bcdValue(p.data[5]),  bcdValue(p.data[6])};
            answer(reply(cmd::SetTime, result::Success));
        }
        break;
    case cmd::GetTime:
        if (!vexa01)
            unknown();
        else
            answer(reply(cmd::GetTime, result::Success, 0,
                         {bcd(m_clock.year / 100), bcd(m_clock.year % 100), bcd(m_clock.month), bcd(m_clock.day),
                          bcd(m_clock.hour), bcd(m_clock.minute), bcd(m_clock.second), '\0'}));
        break;
    case cmd::FirmwareBlock: answer(m_firmware.receive(p)); break;
    default:
        if (Biometrics::serves(line(), p.command))
            deliver(m_bio.command(p));
        else
            unknown();
        break;
    }
}

} // namespace vexasim
