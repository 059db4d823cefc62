// Master mode: ENTER MASTER probes whether a credential is needed (47 type
// 3) and, when one is, asks the user which ("Enter Master Mode") and sends
// it; LEAVE MASTER (38); the older exchange (37) a module may answer with;
// the device password (39, 46).
#pragma once

#include "corvex/context.h"
#include "corvex/operations/quality.h"

#include <optional>

namespace corvex {

struct MasterCredential {
    // 0 master fingerprint, 1 master ID and password, 2 device password,
    // 4 master template from the host (module style), 5 (Vexa10 line) Ostrel01 style.
    std::uint32_t type = 0;
    std::string id;
    std::string password;
    std::string templ;   // types 4 and 5, as read from the file
};

class MasterFamily final : public Family {
public:
    explicit MasterFamily(QualityFamily &quality) : m_quality(quality) {}

    bool serves(std::uint32_t command) const override;
    bool servesMini(std::uint8_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void miniReply(Context &ctx, const MiniPacket &packet) override;
    void linkClosed(Context &ctx) override;

    // ENTER MASTER / LEAVE MASTER.
    void click(Context &ctx);
    // The answer to the "Enter Master Mode" dialog.
    void credential(Context &ctx, const MasterCredential &credential);
    // "SET PASSWORD": the two boxes; false (with the text shown) when they
    // are empty or differ, and nothing is sent.
    bool setDevicePassword(Context &ctx, const std::string &password, const std::string &confirm);
    void deleteDevicePassword(Context &ctx);

    bool fingerprintVerification() const { return m_fingerprint; }

private:
    void entered(Context &ctx);
    void answer(Context &ctx, const Packet &p);

    QualityFamily &m_quality;
    bool m_fingerprint = false;
    bool m_firstProtocol = false;
};

// The check of "SET PASSWORD": the text to show, or nothing when the two
// boxes may be sent.
std::optional<std::string> checkNewPassword(const std::string &password, const std::string &confirm);

} // namespace corvex
