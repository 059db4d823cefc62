// CAPTURE and "Continuous Capture": the last captured image read from the
// module block by block (99) into the view's image buffer, the loop of
// captures with its Success and Fail counters, and START/STOP.
#pragma once

#include "corvex/context.h"
#include "corvex/imagefiles.h"

#include <cstddef>

namespace corvex {

class ControlFamily;
class QualityFamily;

class CaptureFamily final : public Family {
public:
    static constexpr std::size_t kBlockSize = 3720;

    CaptureFamily(QualityFamily &quality, ControlFamily &control);

    bool serves(std::uint32_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    bool commandRejected(Context &ctx, const Packet &packet) override;
    bool receiveError(Context &ctx, const Packet &header, bool dataOnly) override;
    void linkClosed(Context &ctx) override;

    // CAPTURE: before the prompt is shown (clears the cancel flag) and
    // after the user answered it with OK (requests block 0).
    void prepare(Context &ctx);
    void capture(Context &ctx);

    // The "Continuous Capture" box enables START; unticking it while the
    // loop runs stops the loop.
    void setContinuousTicked(Context &ctx, bool ticked);
    void startStop(Context &ctx);   // START or STOP, by the caption

    // "&Open Image...": the file's pixels replace the buffer, or its refusal
    // is shown (a refusal without text shows nothing).
    void opened(Context &ctx, const ImageLoad &load);
    // A file that could not be made or written.
    void fileFailed(Context &ctx, const std::string &text);

    bool continuousTicked() const { return m_ticked; }
    bool looping() const { return m_looping; }
    const char *startCaption() const { return m_looping ? "STOP" : "START"; }
    int successes() const { return m_success; }
    int failures() const { return m_fail; }
    bool capturing() const { return m_active; }

private:
    void block(Context &ctx, const Packet &packet);
    void failed(Context &ctx, const std::string &statusText);
    void next(Context &ctx);

    QualityFamily &m_quality;
    ControlFamily &m_control;
    bool m_active = false;      // a block has been requested
    bool m_ticked = false;
    bool m_looping = false;
    bool m_stopRequested = false;
    int m_success = 0;
    int m_fail = 0;
};

} // namespace corvex
