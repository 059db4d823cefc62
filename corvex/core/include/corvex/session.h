// The tool's engine: the state the main panel shows (link, model, protocol,
// information group, status line), the packet parser, the reply routing to
// the operation families, and the timers. It does no I/O: received bytes,
// clicks and timer ticks come in stamped with a monotonic time in
// microseconds; bytes to write, port openings, messages and settings go out
// through SessionHost. The shell arms one single-shot timer for
// nextDeadline() and calls handleTimers() when it fires.
#pragma once

#include "corvex/context.h"
#include "corvex/operations/families.h"
#include "corvex/panel.h"
#include "corvex/parser.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace corvex {

class SessionHost {
public:
    virtual ~SessionHost() = default;
    // "COM%d" at the given speed, 8N1, no flow control, RTS asserted.
    virtual bool openPort(int comNumber, int baud) = 0;
    virtual void closePort() = 0;
    virtual void write(std::string_view bytes) = 0;
    virtual bool setRts(bool on) = 0;
    virtual void message(MessageKind kind, const std::string &text) = 0;
    // A question of an operation family (answered later through act()).
    virtual void ask(const Prompt &) {}
    // A modal box or dialog of the tool is open (checksum warnings wait).
    virtual bool dialogOpen() const { return false; }
    virtual void saveSettings(const Settings &settings) = 0;
    virtual void viewChanged() = 0;
    virtual CivilTime localTime() const = 0;
};

struct View {
    LinkState link = LinkState::Disconnected;
    const Model *model = nullptr;
    std::string title;
    Information info;
    std::string status;
    PanelState panel;
    int imageWidth = 0;
    int imageHeight = 0;
    bool powerOn = false;
    bool powerCaptionOff = false;   // "POWER OFF" (else "POWER ON")
};

class ConnectionFamily;

class Session final : private Context, private ParserListener {
public:
    Session(Settings settings, SessionHost &host, Micros now);
    ~Session() override;

    // Every General packet sent (true) or received (false), in host order.
    std::function<void(bool sent, const Packet &packet)> trace;

    // Shell events.
    void received(Micros now, std::string_view bytes);
    void connectClicked(Micros now);
    void chooseProtocol(Micros now, Protocol protocol);
    void chooseModel(Micros now, std::uint32_t deviceType);   // only while disconnected
    void setComPort(Micros now, int listIndex);                // "SET COM PORT"
    void setBaudRate(Micros now, int listIndex);               // "SET BAUD RATE"
    void powerClicked(Micros now);

    // A user action of one operation family: the shell reaches the family's
    // own entry points (after asking the user what they need) without the
    // session knowing them, e.g.
    //   session.act<MatchingFamily>(now, [&](auto &f, Context &c) { f.verify(c, id); });
    template <class F, class Action>
    void act(Micros now, Action &&action)
    {
        m_now = now;
        if (F *f = family<F>())
            action(*f, static_cast<Context &>(*this));
        publish();
    }
    template <class F>
    F *family() const
    {
        for (const auto &f : m_families)
            if (auto *typed = dynamic_cast<F *>(f.get()))
                return typed;
        return nullptr;
    }

    std::optional<Micros> nextDeadline() const;
    void handleTimers(Micros now);

    const View &view() const { return m_view; }
    // The module's firmware version word (0 before it is known).
    std::uint16_t firmwareWord() const { return m_firmware; }
    const Settings &currentSettings() const { return m_settings; }
    const std::vector<std::uint8_t> &image() const { return m_image; }
    // The buffer itself (an opened image file replaces its bytes).
    std::vector<std::uint8_t> &image() override { return m_image; }
    int connectStep() const;

private:
    struct Timer {
        bool running = false;
        Micros due = 0;
    };

    // Context
    const Model *model() const override { return m_model; }
    Protocol protocol() const override { return m_settings.protocol; }
    LinkState linkState() const override { return m_view.link; }
    void setLinkState(LinkState state) override;
    void send(const Packet &packet) override;
    void sendMini(const MiniPacket &packet) override;
    bool receiving() const override { return m_parser.inPacket(); }
    void message(MessageKind kind, const std::string &text) override;
    void status(const std::string &text) override;
    Information &information() override { return m_view.info; }
    void ask(const Prompt &prompt) override { m_host.ask(prompt); }
    bool portOpen() const override { return m_portOpen; }
    bool openPort() override;
    void closePort() override;
    int speed() const override { return m_speed; }
    void setSpeed(int baud) override;
    Settings &settings() override { return m_settings; }
    void saveSettings() override;
    void setDeviceType(std::uint32_t type) override;
    std::uint16_t firmwareVersion() const override { return m_firmware; }
    void setFirmwareVersion(std::uint16_t word) override { m_firmware = word; }
    void startTimer(TimerId id, Micros interval) override;
    void stopTimer(TimerId id) override;
    bool timerRunning(TimerId id) const override;
    CivilTime localTime() const override { return m_host.localTime(); }
    Micros now() const override { return m_now; }

    // ParserListener
    void generalPacket(const Packet &packet) override;
    void miniPacket(const MiniPacket &packet) override;
    void checksumError(ChecksumError kind, const Packet &header, bool minimized) override;

    Family *familyFor(std::uint32_t command) const;
    void forgetConnection();
    void refresh();
    void publish();

    SessionHost &m_host;
    Settings m_settings;
    int m_speed;
    const Model *m_model = nullptr;
    std::uint16_t m_firmware = 0;
    bool m_portOpen = false;
    PacketParser m_parser;
    std::vector<std::unique_ptr<Family>> m_families;
    ConnectionFamily *m_connection = nullptr;
    std::array<Timer, kTimerCount> m_timers{};
    std::vector<std::uint8_t> m_image;
    View m_view;
    Micros m_now = 0;
};

} // namespace corvex
