// The image-quality query (104) that follows a capture on firmware that has
// it: the reply shows "Image Quality = %d" and hands control back to the
// operation that asked, which may go on from there (enrolment, database
// changes).
#pragma once

#include "corvex/context.h"

#include <functional>

namespace corvex {

class QualityFamily final : public Family {
public:
    // Which operation asked (kept for the status of the last query).
    enum class Asker { None = 0, Enrolment, GetTemplate, Capture, Verify, Identify, InstantMatching, EnterMaster,
                       DatabaseChange };
    using Then = std::function<void(Context &)>;

    bool serves(std::uint32_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void linkClosed(Context &ctx) override;

    // Firmware 0x0150 or later on the Vexa01 line, 0x0120 or later on the
    // Vexa10 line.
    static bool due(const Context &ctx);
    // Sends Get image quality; `then` runs when its reply has been shown.
    void query(Context &ctx, Asker asker, Then then = {});

    Asker asker() const { return m_asker; }
    int quality() const { return m_quality; }

private:
    Asker m_asker = Asker::None;
    Then m_then;
    int m_quality = 0;
};

} // namespace corvex
