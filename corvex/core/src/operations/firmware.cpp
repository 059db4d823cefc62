#include "corvex/operations/firmware.h"

#include "corvex/results.h"

#include <algorithm>
#include <cstdio>

namespace corvex {

std::string FirmwareFamily::Progress::percent() const
{
    char text[16];
    const double share = range > 0 ? 100.0 * position / range : 0.0;
    std::snprintf(text, sizeof text, "%.0f%%", share);
    return text;
}

bool FirmwareFamily::serves(std::uint32_t command) const
{
    return command == cmd::FirmwareBlock || command == cmd::FirmwareAck;
}

bool FirmwareFamily::start(Context &ctx, std::string image)
{
    if (m_active)
        return false;
    if (image.empty()) {
        ctx.message(MessageKind::Failure, kEmpty);
        return false;
    }
    if (image.size() > kMaxImage) {
        ctx.message(MessageKind::Failure, kTooLarge);
        return false;
    }
    m_image = std::move(image);
    m_last = static_cast<std::uint32_t>((m_image.size() - 1) / kFirmwareBlockSize);
    m_active = true;
    m_question = false;
    m_progress = {};
    m_progress.open = true;
    m_progress.shown = true;
    m_progress.text = m_last == 0 ? kCaution : kWarning;
    m_progress.cancelEnabled = m_last != 0;
    m_progress.range = static_cast<int>(m_last) + 1;
    m_progress.position = 1;
    sendBlock(ctx, 0);
    return true;
}

void FirmwareFamily::unreadable(Context &ctx, const std::string &fileName)
{
    ctx.message(MessageKind::Failure, "Cannot read the firmware file " + fileName + ".");
}

void FirmwareFamily::sendBlock(Context &ctx, std::uint32_t block)
{
    m_current = block;
    const std::size_t offset = static_cast<std::size_t>(block) * kFirmwareBlockSize;
    const std::string_view bytes =
        std::string_view(m_image).substr(std::min(offset, m_image.size()), kFirmwareBlockSize);
    ctx.send(build::firmwareBlock(block, m_last, static_cast<std::uint32_t>(m_image.size()), bytes));
}

bool FirmwareFamily::closeWindow()
{
    if (!m_active || !m_progress.shown)
        return true;
    if (!m_progress.cancelEnabled)
        return false;
    m_progress.shown = false;
    return true;
}

void FirmwareFamily::reply(Context &ctx, const Packet &packet)
{
    if (!m_active || m_question)
        return;
    if (!m_progress.shown) {
        m_held = packet;
        m_question = true;
        return;
    }
    handle(ctx, packet);
}

void FirmwareFamily::answerQuit(Context &ctx, bool quit)
{
    if (!m_question)
        return;
    m_question = false;
    if (quit) {
        finish();
        ctx.status(kCanceled);
        return;
    }
    m_progress.shown = true;
    handle(ctx, m_held);
}

void FirmwareFamily::handle(Context &ctx, const Packet &packet)
{
    switch (packet.result()) {
    case result::Success: {
        const std::uint32_t acked = packet.param2 >> 8;
        // An acknowledgement of a block not yet sent would skip blocks (and
        // past the end, read beyond the image): the module cannot have it.
        if (acked > m_current)
            return;
        m_progress.position = std::min(static_cast<int>(acked) + 2, m_progress.range);
        if (acked >= m_last) {
            finish();
            ctx.message(MessageKind::Success, kComplete);
            return;
        }
        sendBlock(ctx, acked + 1);
        if (m_current == m_last) {
            m_progress.text = kCaution;
            m_progress.cancelEnabled = false;
        }
        return;
    }
    case result::Failed: sendBlock(ctx, m_current); return;
    case result::InvalidParameter:
        finish();
        ctx.message(MessageKind::Failure, resultText(result::InvalidParameter));
        return;
    case result::Canceled:
        finish();
        ctx.message(MessageKind::Failure, kCanceled);
        return;
    default: return;
    }
}

bool FirmwareFamily::commandRejected(Context &ctx, const Packet &)
{
    // The module saw a damaged block: the same block again.
    if (!m_active)
        return false;
    if (!m_question)
        sendBlock(ctx, m_current);
    return true;
}

void FirmwareFamily::linkClosed(Context &ctx)
{
    if (!m_active)
        return;
    finish();
    ctx.message(MessageKind::Failure, kCanceled);
}

void FirmwareFamily::finish()
{
    m_active = false;
    m_question = false;
    m_progress.open = false;
    m_progress.shown = false;
    m_image.clear();
    m_image.shrink_to_fit();
}

} // namespace corvex
