// CHANGE (Vexa01 line, master mode): an enrolled entry's privilege, its
// password, or the templates of its first or second finger, from ".min"
// files or from the sensor (52), two templates per finger in two steps.
#pragma once

#include "corvex/context.h"
#include "corvex/operations/quality.h"

#include <optional>

namespace corvex {

struct ChangeRequest {
    int index = 0;               // the dialog's choice, 0 to 9
    std::string id;
    std::uint32_t privilege = 0; // index 0: 0 user, 1 master
    std::string password;        // index 1
    std::string templ;           // indexes 2, 4, 6, 7: the first template file
};

class ChangeFamily final : public Family {
public:
    explicit ChangeFamily(QualityFamily &quality) : m_quality(quality) {}

    bool serves(std::uint32_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void linkClosed(Context &ctx) override;

    // CHANGE: the template mode first (firmware 0x0130 and later), then the dialog.
    void click(Context &ctx);
    void start(Context &ctx, const ChangeRequest &request);
    // The second template file (empty: cancelled) and the lift dialog.
    void secondTemplate(Context &ctx, const std::optional<std::string> &templ);
    void lifted(Context &ctx, bool ok);

    // The change code a dialog choice starts with (1, 2, 16, 19, 32 or 35).
    static std::uint32_t firstCode(int index);
    // The code of the second step after `code` for the choice (17, 18, 20, 21, 33, 34, 36 or 37; 0 none).
    static std::uint32_t secondCode(std::uint32_t code, int index);
    // The second-finger choices are greyed in template mode 2.
    static bool offered(int index, int templateMode) { return templateMode != 2 || index < 6; }

private:
    enum class Wait { Nothing, TemplateMode, Template, Lift };
    void ask(Context &ctx, Prompt::Kind kind, Wait wait);
    void send(Context &ctx, std::uint32_t code, std::uint32_t privilege, std::string data);
    void askLift(Context &ctx);

    QualityFamily &m_quality;
    ChangeRequest m_request;
    std::uint32_t m_code = 0;
    int m_mode = 2;
    Wait m_wait = Wait::Nothing;
};

} // namespace corvex
