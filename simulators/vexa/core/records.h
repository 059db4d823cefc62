// The module's side of the database manager: the fingerprint and master
// lists by pages (48, 49, and the record count before a full download),
// records downloaded by ID or one after another (54) and uploaded (53).
// A record is the user as the module stores it: authority, ID, password,
// two scans of each finger and the time it was made (Vexa01 line; the
// module clock when it is read out):
//   Vexa01: 1 + 11 + 16 + fingers x 2 x 404 + 7 BCD + 1 = 844 or 1652 bytes
//   Vexa10: 1 + 10 + 16 + 2 x 400 = 827 bytes
#pragma once

#include "users.h"

#include "corvex/commands.h"
#include "corvex/packet.h"

#include <optional>
#include <string>

namespace vexasim {

class RecordTransfer {
public:
    explicit RecordTransfer(corvex::Line line) : m_line(line) {}

    std::optional<corvex::Packet> handle(const corvex::Packet &command, UserDatabase &users, bool master,
                                         const corvex::CivilTime &now);

    // Users "1" to "n" with one finger of made-up templates, for trying the
    // record transfers without enrolling.
    static void seed(UserDatabase &users, std::size_t n);

    std::string pack(const UserRecord &user, int templateMode, const corvex::CivilTime &made) const;
    // Nothing when the bytes are not a record of this line and mode.
    std::optional<UserRecord> unpack(std::string_view bytes, int templateMode) const;

private:
    corvex::Packet listPage(const corvex::Packet &c, const UserDatabase &users, bool masters) const;

    corvex::Line m_line;
    std::size_t m_cursor = 0;   // the next record of a full download
};

} // namespace vexasim
