// A Vexa fingerprint module as seen from its serial line: it answers the
// tool's General and Minimized commands from its state, at one line speed
// only, and can be told to misbehave (checksum faults, unknown commands,
// replies cut in pieces or glued to another packet). No I/O: bytes in,
// timed byte emissions out.
#pragma once

#include "biometrics.h"
#include "images.h"
#include "corvex/commands.h"
#include "corvex/parser.h"
#include "firmware.h"
#include "eventlog.h"
#include "options.h"
#include "records.h"
#include "userarea.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vexasim {

struct Emission {
    Micros delay = 0;   // after the previous emission
    std::string bytes;
    bool drop = false;
};

struct ModuleConfig {
    std::uint32_t deviceType = 3;
    int baud = 9600;
    std::uint16_t firmware = 0x0120;
    std::uint32_t userCount = 0;
    Micros replyDelay = 2000;   // the module's own time to answer
    Micros captureTimeout = 10'000'000;   // a command waiting for a finger answers "capture time-out"
};

struct Faults {
    int errCode2 = 0;                 // the next N commands are answered with ERR CODE 2
    std::set<std::uint32_t> unknown;  // commands answered with ERR CODE 5
    int badHeader = 0;                // the next N General replies carry a wrong header sum
    int badData = 0;                  // the next N replies with data carry a wrong data sum
    bool split = false;               // replies go out in pieces of at most 7 bytes, 2 ms apart
    bool concat = false;              // each reply is glued to an unsolicited firmware reply (3)
    bool miniReplies = false;         // General commands of the Minimized set get Minimized replies
    bool silent = false;              // never answers
    std::string noise;                // bytes sent before every reply
    FirmwareFault firmware;           // a forced answer to one firmware block
};

class Module final : private corvex::ParserListener {
public:
    Module(ModuleConfig config, Faults faults);

    // Bytes that reached the module while the far end ran the line at
    // `lineBaud` (0: a speed that is none of the standard ones). Bytes sent
    // at another speed than the module's arrive garbled and are lost.
    // `now` is the simulator's clock (for what the module waits for).
    std::vector<Emission> receive(std::string_view bytes, int lineBaud, Micros now = 0);
    // What the module waits for (a finger on the sensor): when to tick next,
    // and what goes out when that time has come.
    std::optional<Micros> nextDeadline() const;
    std::vector<Emission> tick(Micros now);

    // The finger the sensor sees and the capture's timing (by default a
    // synthetic finger, always present).
    void setImages(std::shared_ptr<ImageProvider> provider, CaptureConfig config);
    const ImageCapture &capture() const { return *m_capture; }

    int baud() const { return m_config.baud; }
    const ModuleConfig &config() const { return m_config; }
    // What arrived intact, in order (Minimized commands with their code in
    // `command` and the bytes 3 and 4 in PARAM1 and PARAM2).
    const std::vector<corvex::Packet> &commands() const { return m_commands; }
    corvex::CivilTime clock() const { return m_clock; }
    const FirmwareReceiver &firmware() const { return m_firmware; }
    const Options &options() const { return m_options; }
    EventLog &log() { return m_log; }
    const UserArea &userArea() const { return m_userArea; }

    // The finger on the sensor (a PGM file's bytes); a command that waited
    // for one is answered now.
    std::vector<Emission> placeFinger(std::string_view pgm, std::string *error);
    void liftFinger()
    {
        m_bio.lift();
        m_sensor->lift();
    }
    // The number of the capture waiting for a finger, for captureTimedOut()
    // once config().captureTimeout has passed.
    std::optional<std::uint64_t> captureWait() const;
    std::vector<Emission> captureTimedOut(std::uint64_t wait);
    Biometrics &biometrics() { return m_bio; }

private:
    void generalPacket(const corvex::Packet &packet) override;
    void miniPacket(const corvex::MiniPacket &packet) override;
    void checksumError(corvex::ChecksumError kind, const corvex::Packet &header, bool minimized) override;

    corvex::Line line() const;
    void answer(corvex::Packet reply);
    void answerMini(std::uint8_t command, std::uint8_t result, std::uint8_t param = 0);
    void emit(std::string bytes);
    bool setBaud(std::uint32_t code);
    void deliver(const std::vector<BioReply> &replies);

    ModuleConfig m_config;
    Biometrics m_bio;
    Faults m_faults;
    corvex::PacketParser m_parser;
    std::vector<Emission> m_out;
    std::vector<corvex::Packet> m_commands;
    corvex::CivilTime m_clock{2026, 1, 1, 0, 0, 0};
    int m_pendingBaud = 0;
    FirmwareReceiver m_firmware{m_faults.firmware};
    Options m_options{m_config.deviceType, m_config.baud};
    EventLog m_log;
    UserArea m_userArea;
    RecordTransfer m_records{line()};
    std::shared_ptr<SensorFinger> m_sensor;
    std::unique_ptr<ImageCapture> m_capture;
    Micros m_now = 0;
};

} // namespace vexasim
