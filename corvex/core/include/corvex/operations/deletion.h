// DELETE in master mode: one user by ID (34), or the Minimized frame that
// carries no ID.
#pragma once

#include "corvex/context.h"

namespace corvex {

class DeletionFamily final : public Family {
public:
    bool serves(std::uint32_t command) const override;
    bool servesMini(std::uint8_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void miniReply(Context &ctx, const MiniPacket &packet) override;

    void deleteUser(Context &ctx, const std::string &id);   // the ID is ignored in the Minimized protocol
};

} // namespace corvex
