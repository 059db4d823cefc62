#include "corvex/operations/capture.h"

#include "corvex/operations/control.h"
#include "corvex/operations/quality.h"
#include "corvex/results.h"

#include <algorithm>
#include <cstring>

namespace corvex {

namespace {

constexpr const char *kCanceled = "To capture image was canceled.";
constexpr const char *kPutFinger = "Put your fingertip on the reader...";

void blank(Context &ctx) { std::fill(ctx.image().begin(), ctx.image().end(), std::uint8_t{255}); }

} // namespace

CaptureFamily::CaptureFamily(QualityFamily &quality, ControlFamily &control) : m_quality(quality), m_control(control) {}

bool CaptureFamily::serves(std::uint32_t command) const { return command == cmd::ReadImageBlock; }

void CaptureFamily::prepare(Context &) { m_control.clearCaptureCancel(); }

void CaptureFamily::capture(Context &ctx)
{
    m_active = true;
    ctx.send(build::readImageBlock(0));
}

void CaptureFamily::opened(Context &ctx, const ImageLoad &load)
{
    if (load.pixels && load.pixels->size() == ctx.image().size()) {
        ctx.image() = *load.pixels;
        return;
    }
    if (!load.failure.empty())
        ctx.message(MessageKind::Failure, load.failure);
}

void CaptureFamily::fileFailed(Context &ctx, const std::string &text) { ctx.message(MessageKind::Failure, text); }

void CaptureFamily::setContinuousTicked(Context &ctx, bool ticked)
{
    m_ticked = ticked;
    if (!ticked && m_looping)
        startStop(ctx);
}

void CaptureFamily::startStop(Context &ctx)
{
    if (m_looping) {
        m_looping = false;
        m_stopRequested = m_active;
        ctx.status("Stop! Continuous Capture...");
        return;
    }
    if (!m_ticked)
        return;
    m_looping = true;
    m_stopRequested = false;
    m_success = m_fail = 0;
    m_control.clearCaptureCancel();
    blank(ctx);
    ctx.status(kPutFinger);
    capture(ctx);
}

void CaptureFamily::next(Context &ctx)
{
    blank(ctx);
    capture(ctx);
}

void CaptureFamily::failed(Context &ctx, const std::string &statusText)
{
    ++m_fail;
    ctx.status(statusText);
    next(ctx);
}

void CaptureFamily::reply(Context &ctx, const Packet &p)
{
    if (m_stopRequested) {
        m_stopRequested = false;
        m_active = false;
        return;
    }
    if (m_control.captureCancel()) {
        m_control.clearCaptureCancel();
        m_active = false;
        ctx.message(MessageKind::Failure, kCanceled);
        return;
    }
    switch (p.result()) {
    case result::Success:
        block(ctx, p);
        return;
    case result::CaptureTimeOut:
        if (m_looping)
            return failed(ctx, "To capture image was failed. (Not in time)");
        m_active = false;
        ctx.message(MessageKind::Failure, resultText(p.result()));
        return;
    case result::Canceled:
        if (m_looping)
            return failed(ctx, kCanceled);
        m_active = false;
        ctx.message(MessageKind::Failure, kCanceled);
        return;
    default:
        // A loop left running unattended goes on; one box per failure would
        // pile up while nobody watches.
        if (m_looping)
            return failed(ctx, resultText(p.result()));
        m_active = false;
        ctx.message(MessageKind::Failure, resultText(p.result()));
        return;
    }
}

void CaptureFamily::block(Context &ctx, const Packet &p)
{
    const unsigned last = p.param2 & 0xFF;
    const unsigned n = (p.param2 >> 8) & 0xFF;
    std::vector<std::uint8_t> &image = ctx.image();
    const std::size_t at = static_cast<std::size_t>(n) * kBlockSize;
    if (at < image.size()) {
        // A block reaching past the buffer writes only what fits.
        const std::size_t count = std::min(p.data.size(), image.size() - at);
        std::memcpy(image.data() + at, p.data.data(), count);
    }
    if (n < last) {
        char text[64];
        std::snprintf(text, sizeof text, "Receiving the image data... (%u %%)", n * 100 / last);
        ctx.status(text);
        ctx.send(build::readImageBlock(n + 1));
        return;
    }
    ctx.status("Receiving the image... Complete.");
    m_active = false;
    if (m_looping) {
        ++m_success;
        next(ctx);
        return;
    }
    if (QualityFamily::due(ctx))
        m_quality.query(ctx, QualityFamily::Asker::Capture);
}

bool CaptureFamily::commandRejected(Context &ctx, const Packet &)
{
    if (!m_looping || m_stopRequested)
        return false;
    ++m_fail;
    next(ctx);
    return true;
}

bool CaptureFamily::receiveError(Context &ctx, const Packet &header, bool dataOnly)
{
    // A reply lost to a checksum error counts as one failed capture of the
    // loop, without the warning box. A damaged reply that is known to be
    // another command's leaves the capture alone.
    if (!m_active || (dataOnly && header.command != cmd::ReadImageBlock))
        return false;
    if (m_looping && !m_stopRequested) {
        ++m_fail;
        next(ctx);
        return true;
    }
    m_active = false;
    m_stopRequested = false;
    return false;
}

void CaptureFamily::linkClosed(Context &)
{
    m_active = m_looping = m_stopRequested = m_ticked = false;
}

} // namespace corvex
