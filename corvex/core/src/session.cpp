#include "corvex/session.h"

#include "corvex/operations/connection.h"

#include <cstdio>

namespace corvex {

namespace {

std::string baudText(int baud) { return "Baud Rate: " + std::to_string(baud) + "bps"; }
std::string protocolText(Protocol p) { return p == Protocol::General ? "Protocol: General" : "Protocol: Minimized"; }

} // namespace

Session::Session(Settings settings, SessionHost &host, Micros now)
    : m_host(host), m_settings(settings), m_speed(settings.baud), m_now(now)
{
    m_families = makeFamilies();
    m_connection = family<ConnectionFamily>();

    m_model = findModel(m_settings.deviceType);
    if (m_model) {
        m_view.info.deviceType = std::string("Device Type: ") + m_model->name;
        m_image.assign(static_cast<std::size_t>(m_model->imageSize()), 255);
    }
    m_view.info.serialPort = "Serial Port: " + portName(m_settings.comPort);
    m_view.info.baudRate = baudText(m_speed);
    m_view.info.protocol = protocolText(m_settings.protocol);
    refresh();
}

Session::~Session() = default;

int Session::connectStep() const { return m_connection->step(); }

// ---- shell events -------------------------------------------------------

void Session::received(Micros now, std::string_view bytes)
{
    m_now = now;
    if (!m_portOpen)
        return;
    m_parser.feed(bytes, *this);
    publish();
}

void Session::connectClicked(Micros now)
{
    m_now = now;
    m_connection->click(*this);
    publish();
}

void Session::chooseProtocol(Micros now, Protocol protocol)
{
    m_now = now;
    m_settings.protocol = protocol;
    saveSettings();
    m_view.info.protocol = protocolText(protocol);
    message(MessageKind::Success, "Packet type is changed!!!");
    publish();
}

void Session::chooseModel(Micros now, std::uint32_t deviceType)
{
    m_now = now;
    if (m_view.link != LinkState::Disconnected)
        return;
    setDeviceType(deviceType);
    publish();
}

void Session::setComPort(Micros now, int listIndex)
{
    m_now = now;
    forgetConnection();
    m_settings.comPort = listIndex + 1;
    saveSettings();
    m_view.info.serialPort = "Serial Port: " + portName(m_settings.comPort);
    message(MessageKind::Success, "COM port was changed.");
    publish();
}

void Session::setBaudRate(Micros now, int listIndex)
{
    m_now = now;
    if (!m_model) {
        message(MessageKind::Failure, kUnsupportedDevice);
        publish();
        return;
    }
    const int baud = dialogSpeed(listIndex);
    setSpeed(baud);
    if (m_model->line == Line::Vexa10)
        m_connection->sendSetBaud(*this, baud);
    else
        forgetConnection();
    saveSettings();
    m_view.info.baudRate = baudText(baud);
    message(MessageKind::Success, "BaudRate was changed.");
    publish();
}

void Session::powerClicked(Micros now)
{
    m_now = now;
    const bool on = !m_view.powerOn;
    if (!m_host.setRts(on)) {
        message(MessageKind::Warning, on ? "Power on fail!!!" : "Power off fail!!!");
    } else {
        m_view.powerOn = on;
        m_view.powerCaptionOff = on;
    }
    publish();
}

// ---- timers -------------------------------------------------------------

std::optional<Micros> Session::nextDeadline() const
{
    std::optional<Micros> next;
    for (const Timer &t : m_timers)
        if (t.running && (!next || t.due < *next))
            next = t.due;
    return next;
}

void Session::handleTimers(Micros now)
{
    m_now = now;
    for (bool fired = true; fired;) {
        fired = false;
        for (int i = 0; i < kTimerCount; ++i) {
            Timer &t = m_timers[static_cast<std::size_t>(i)];
            if (t.running && t.due <= now) {
                t.running = false;
                fired = true;
                for (auto &f : m_families)
                    f->timer(*this, static_cast<TimerId>(i));
            }
        }
    }
    publish();
}

void Session::startTimer(TimerId id, Micros interval)
{
    Timer &t = m_timers[static_cast<std::size_t>(id)];
    t.running = true;
    t.due = m_now + interval;
}

void Session::stopTimer(TimerId id) { m_timers[static_cast<std::size_t>(id)].running = false; }

bool Session::timerRunning(TimerId id) const { return m_timers[static_cast<std::size_t>(id)].running; }

// ---- the link -----------------------------------------------------------

bool Session::openPort()
{
    if (!m_host.openPort(m_settings.comPort, m_speed))
        return false;
    m_portOpen = true;
    m_parser.reset();
    return true;
}

void Session::closePort()
{
    if (m_portOpen)
        m_host.closePort();
    m_portOpen = false;
    m_parser.reset();
}

void Session::setSpeed(int baud) { m_speed = baud; }

void Session::send(const Packet &packet)
{
    if (!m_portOpen)
        return;
    m_host.write(encode(packet));
    if (trace)
        trace(true, packet);
}

void Session::sendMini(const MiniPacket &packet)
{
    if (!m_portOpen)
        return;
    m_parser.reset();
    m_host.write(toBytes(packet));
}

void Session::setLinkState(LinkState state)
{
    if (state == LinkState::Disconnected) {
        forgetConnection();
        return;
    }
    m_view.link = state;
}

void Session::forgetConnection()
{
    closePort();
    m_view.link = LinkState::Disconnected;
    for (auto &f : m_families)
        f->linkClosed(*this);
}

void Session::saveSettings()
{
    Settings s = m_settings;
    s.baud = m_speed;
    m_settings.baud = m_speed;
    m_host.saveSettings(s);
}

void Session::setDeviceType(std::uint32_t type)
{
    m_settings.deviceType = type;
    m_model = findModel(type);
    m_view.info.deviceType = std::string("Device Type: ") + (m_model ? m_model->name : "???");
    saveSettings();
    m_image.assign(m_model ? static_cast<std::size_t>(m_model->imageSize()) : 0, 255);
}

// ---- what the panel shows -----------------------------------------------

void Session::message(MessageKind kind, const std::string &text)
{
    m_view.status = text;
    m_host.message(kind, text);
}

void Session::status(const std::string &text) { m_view.status = text; }

void Session::refresh()
{
    m_view.model = m_model;
    m_view.title = m_model ? m_model->title : "Corvex";
    m_view.imageWidth = m_model ? m_model->imageWidth : 0;
    m_view.imageHeight = m_model ? m_model->imageHeight : 0;
    m_view.panel = panelState(m_model, m_view.link, m_settings.protocol);
}

void Session::publish()
{
    refresh();
    m_host.viewChanged();
}

// ---- replies ------------------------------------------------------------

Family *Session::familyFor(std::uint32_t command) const
{
    for (const auto &f : m_families)
        if (f->serves(command))
            return f.get();
    return nullptr;
}

void Session::generalPacket(const Packet &packet)
{
    if (trace)
        trace(false, packet);
    Family *family = familyFor(packet.command);
    if (packet.errCode == kErrChecksum) {
        if (!family || !family->commandRejected(*this, packet))
            message(MessageKind::Failure, "Checksum error occurred!!!");
        return;
    }
    if (family)
        family->reply(*this, packet);
}

void Session::miniPacket(const MiniPacket &packet)
{
    for (const auto &f : m_families)
        if (f->servesMini(packet[2])) {
            f->miniReply(*this, packet);
            return;
        }
}

void Session::checksumError(ChecksumError kind, const Packet &header, bool)
{
    for (auto &f : m_families)
        if (f->receiveError(*this, header, kind == ChecksumError::Data))
            return;
    if (m_host.dialogOpen())
        return;
    message(MessageKind::Warning,
            kind == ChecksumError::Header ? "Header checksum error occurred." : "Data checksum error occurred.");
}

} // namespace corvex
