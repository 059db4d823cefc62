// What an operation family sees of the tool (Context), and what the tool
// asks of a family (Family). A family is one group of commands and their
// replies (the connection, matching, the database, images ...), each in its
// own file; the session routes every reply to the family that serves its
// command code.
#pragma once

#include "corvex/commands.h"
#include "corvex/models.h"
#include "corvex/packet.h"
#include "corvex/settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvex {

using Micros = std::int64_t;
constexpr Micros kMillisecond = 1000;

enum class MessageKind { Failure, Warning, Information, Success };
enum class LinkState { Disconnected = 0, Connected = 1, Master = 2 };

// Single-shot timers of the tool, one of each.
enum class TimerId { ConnectReply, ConnectPause, StatusDelay };
constexpr int kTimerCount = 3;

// The information group and the status line of the panel.
struct Information {
    std::string deviceType = "Device Type: ???";
    std::string firmware = "Firmware Version: ???";
    std::string userCount = "User Count: ???";
    std::string serialPort;
    std::string baudRate;
    std::string protocol;
};

// A question an operation puts to the user in the middle of a chain of
// replies. The shell asks it (a dialog) and hands the answer to the family
// that asked; a cancelled question ends the chain without a command.
struct Prompt {
    enum class Kind {
        Enrol,            // "Register Fingerprint...": answer EnrolmentFamily::start
        Lift,             // "Lift your fingertip...": answer EnrolmentFamily::lifted
        SecondFinger,     // information box "2nd Finger Register": EnrolmentFamily::secondFinger
        MiniLift,         // Minimized enrolment, lift dialog: EnrolmentFamily::miniLifted
        MasterCredential, // "Enter Master Mode": MasterFamily::credential
        SaveTemplate,     // save dialog for `data`: MatchingFamily::templateSaved
        Change,           // "Change Fingerprint Database...": ChangeFamily::start
        ChangeTemplate,   // the second template file of a change: ChangeFamily::secondTemplate
        ChangeLift,       // lift dialog between two scans of a change: ChangeFamily::lifted
    };
    Kind kind = Kind::Lift;
    std::string data;
    int templateMode = 2;        // Enrol: 2 one finger, else two
    bool firstProtocol = false;  // MasterCredential: the older exchange (command 37)
};

class Context {
public:
    virtual ~Context() = default;

    // The current model (nullptr when the DeviceType is none of the eight).
    virtual const Model *model() const = 0;
    virtual Protocol protocol() const = 0;
    virtual LinkState linkState() const = 0;
    virtual void setLinkState(LinkState state) = 0;

    virtual void send(const Packet &packet) = 0;
    // Empties what has been received and not parsed, resets the parser and
    // writes the frame (Minimized frames are not traced).
    virtual void sendMini(const MiniPacket &packet) = 0;
    // The parser is inside a packet.
    virtual bool receiving() const = 0;

    // The message window; its text also goes to the status line.
    virtual void message(MessageKind kind, const std::string &text) = 0;
    virtual void status(const std::string &text) = 0;
    virtual Information &information() = 0;
    // The image buffer: width x height bytes of the model, top row first.
    virtual std::vector<std::uint8_t> &image() = 0;
    virtual void ask(const Prompt &prompt) = 0;

    // The serial link and the settings file.
    virtual bool portOpen() const = 0;
    virtual bool openPort() = 0;          // at settings().comPort and speed()
    virtual void closePort() = 0;
    virtual int speed() const = 0;        // the speed the port opens at
    virtual void setSpeed(int baud) = 0;
    virtual Settings &settings() = 0;
    virtual void saveSettings() = 0;      // the four keys, with speed() as "Baudrate"

    // A DeviceType reported by the module or chosen by the user.
    virtual void setDeviceType(std::uint32_t type) = 0;
    virtual std::uint16_t firmwareVersion() const = 0;
    virtual void setFirmwareVersion(std::uint16_t word) = 0;

    virtual void startTimer(TimerId id, Micros interval) = 0;
    virtual void stopTimer(TimerId id) = 0;
    virtual bool timerRunning(TimerId id) const = 0;
    virtual CivilTime localTime() const = 0;
    virtual Micros now() const = 0;
};

class Family {
public:
    virtual ~Family() = default;
    virtual bool serves(std::uint32_t command) const = 0;
    virtual bool servesMini(std::uint8_t /*command*/) const { return false; }
    virtual void reply(Context &ctx, const Packet &packet) = 0;
    virtual void miniReply(Context &, const MiniPacket &) {}
    // A reply with ERR CODE 2 to one of the family's commands: true when the
    // family deals with it (else "Checksum error occurred!!!").
    virtual bool commandRejected(Context &, const Packet &) { return false; }
    // A reply was lost to a header or data checksum error (`header` as
    // received; its fields are sound when only the data sum was wrong): true
    // when the family deals with it (else the warning box).
    virtual bool receiveError(Context &, const Packet & /*header*/, bool /*dataOnly*/) { return false; }
    virtual void timer(Context &, TimerId) {}
    // The link went down (disconnect, port change).
    virtual void linkClosed(Context &) {}
};

} // namespace corvex
