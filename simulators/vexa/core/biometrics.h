// What makes the module a fingerprint module: its user database, master
// mode and credentials, enrolment scan by scan, verify, identify, the
// template commands, delete, and the finger on the sensor. A command that
// needs a capture is answered at once when a finger is placed, otherwise it
// waits for one: placing a finger answers it, the capture time-out answers
// it with "capture time-out" (7), Cancel with "cancelled" (13).
#pragma once

#include "corvex/commands.h"
#include "corvex/packet.h"
#include "fingerprint.h"
#include "users.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vexasim {

// A reply: a General packet or a Minimized frame.
struct BioReply {
    bool minimized = false;
    corvex::Packet packet;
    corvex::MiniPacket frame{};
};

class Biometrics {
public:
    Biometrics(corvex::Line line, std::uint16_t firmware) : m_line(line), m_firmware(firmware) {}

    // True for the commands this part of the module answers.
    static bool serves(corvex::Line line, std::uint32_t command);
    static bool servesMini(std::uint8_t command);
    std::vector<BioReply> command(const corvex::Packet &p);
    std::vector<BioReply> mini(const corvex::MiniPacket &m);

    // Cancel (23) and Status (98) while a capture waits.
    bool waiting() const { return m_pending.has_value(); }
    std::vector<BioReply> cancel(bool minimized);
    // A new wait gets a new number: the time-out of an older one does nothing.
    std::uint64_t waitNumber() const { return m_waitNumber; }
    std::vector<BioReply> timeOut(std::uint64_t waitNumber);

    std::vector<BioReply> place(std::string_view pgm, std::string *error);
    // A capture made before (the same finger placed again).
    std::vector<BioReply> place(const Capture &capture);
    void lift() { m_finger.lift(); }
    bool fingerPlaced() const { return m_finger.placed(); }

    UserDatabase &users() { return m_users; }
    const UserDatabase &users() const { return m_users; }
    bool master() const { return m_master; }
    void setDevicePassword(std::string password) { m_devicePassword = std::move(password); }

private:
    struct Enrolment {
        UserRecord record;
        bool active = false;
    };

    std::vector<BioReply> run(const corvex::Packet &p, bool minimized, const Capture *live);
    bool needsCapture(const corvex::Packet &p, bool minimized) const;
    std::vector<BioReply> enrol(const corvex::Packet &p, const Capture &live);
    std::vector<BioReply> miniEnrol(std::uint8_t scan, const Capture &live);
    std::vector<BioReply> enterMaster(const corvex::Packet &p, const Capture *live);
    std::vector<BioReply> change(const corvex::Packet &p, const Capture *live);
    const UserRecord *identify(const Capture &live, int *finger) const;
    const UserRecord *identify(const std::string &templ404, int *finger) const;
    bool credentialNeeded() const;
    std::string idAt(const std::string &data, std::size_t at) const;
    std::string identifyData(const UserRecord &r, int finger) const;
    std::uint32_t count() const { return static_cast<std::uint32_t>(m_users.count()); }

    corvex::Line m_line;
    std::uint16_t m_firmware;
    UserDatabase m_users;
    Finger m_finger;
    bool m_master = false;
    std::string m_devicePassword;
    Enrolment m_enrolment;
    // A change of one finger's two templates in progress: the ID, the
    // finger and its first new template.
    struct FingerChange {
        std::string id;
        int finger = 0;
        std::string first;
    };
    std::optional<FingerChange> m_change;
    std::optional<std::pair<corvex::Packet, bool>> m_pending;   // the command and whether it was Minimized
    std::uint64_t m_waitNumber = 0;
    int m_lastQuality = -1;
};

} // namespace vexasim
