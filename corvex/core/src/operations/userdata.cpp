#include "corvex/operations/userdata.h"

#include "corvex/results.h"

namespace corvex {

int UserDataFamily::writeSize(std::string_view text)
{
    if (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return static_cast<int>(text.size());
}

bool UserDataFamily::serves(std::uint32_t command) const
{
    return command == cmd::ReadUserData || command == cmd::WriteUserData || command == cmd::EraseUserData;
}

bool UserDataFamily::read(Context &ctx, int address, int size)
{
    if (address < 0 || address >= kAreaSize || size < 0 || size >= kAreaSize)
        return false;
    ctx.send(build::readUserData(static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(size)));
    return true;
}

bool UserDataFamily::write(Context &ctx, int address, std::string_view text)
{
    const int size = writeSize(text);
    if (address < 0 || address >= kAreaSize || size == 0 || size > kMaxWrite)
        return false;
    ctx.send(build::writeUserData(static_cast<std::uint32_t>(address), text.substr(0, static_cast<std::size_t>(size))));
    return true;
}

void UserDataFamily::erase(Context &ctx) { ctx.send(build::eraseUserData()); }

void UserDataFamily::reply(Context &ctx, const Packet &p)
{
    const bool ok = p.result() == result::Success;
    switch (p.command) {
    case cmd::ReadUserData:
        if (!ok) {
            ctx.message(MessageKind::Failure, "To read user data failed.");
            return;
        }
        m_data = p.data;
        ++m_reads;
        return;
    case cmd::WriteUserData:
        ctx.message(ok ? MessageKind::Success : MessageKind::Failure,
                    ok ? "To write user data succeeded." : "To write user data failed.");
        return;
    case cmd::EraseUserData:
        ctx.message(ok ? MessageKind::Success : MessageKind::Failure,
                    ok ? "To erase user data block succeeded." : "To erase user data block failed.");
        return;
    default: return;
    }
}

} // namespace corvex
