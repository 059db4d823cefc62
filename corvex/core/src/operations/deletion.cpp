#include "corvex/operations/deletion.h"

#include "corvex/results.h"

namespace corvex {

bool DeletionFamily::serves(std::uint32_t command) const { return command == cmd::DeleteUser; }

bool DeletionFamily::servesMini(std::uint8_t command) const
{
    return command == cmd::DeleteUser || command == cmd::DeleteAll;
}

void DeletionFamily::deleteUser(Context &ctx, const std::string &id)
{
    if (ctx.protocol() == Protocol::Minimized) {
        ctx.sendMini(mini::deleteUser());
        return;
    }
    const Line line = ctx.model() && ctx.model()->vexa01() ? Line::Vexa01 : Line::Vexa10;
    ctx.send(build::deleteUser(line, id));
}

void DeletionFamily::reply(Context &ctx, const Packet &p)
{
    switch (p.result()) {
    case result::Success:
        ctx.information().userCount = "User Count: " + std::to_string(p.param2);
        ctx.message(MessageKind::Success, "Deletion succeeded.");
        break;
    case result::Failed: ctx.message(MessageKind::Failure, "Deletion failed."); break;
    case result::Canceled: ctx.message(MessageKind::Failure, "Deletion was canceled."); break;
    default: ctx.message(MessageKind::Failure, resultText(p.result())); break;
    }
}

void DeletionFamily::miniReply(Context &ctx, const MiniPacket &m)
{
    switch (m[3]) {
    case result::Success: ctx.message(MessageKind::Success, "Deletion is succeeded."); break;
    case result::Failed: ctx.message(MessageKind::Failure, "Deletion is failed."); break;
    case result::NotMaster: ctx.message(MessageKind::Failure, "No master mode!!!"); break;
    default: break;
    }
}

} // namespace corvex
