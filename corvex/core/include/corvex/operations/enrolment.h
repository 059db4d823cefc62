// ENROLL: the registration of a user with one finger (template mode 2) or
// two, several scans per finger, driven by the Enrol replies (51) and, on
// firmware that has it, by the image-quality replies; the lift dialog and
// "2nd Finger Register" between scans; the Minimized two-scan enrolment;
// and the replies of the two-scan exchange (32, 33) some modules send.
#pragma once

#include "corvex/context.h"
#include "corvex/operations/quality.h"

namespace corvex {

struct EnrolRequest {
    std::string id;
    std::string password;
    std::uint32_t authority = 0;   // 0 user, 1 master
    bool differentFinger = false;
    bool autoId = false;
};

class EnrolmentFamily final : public Family {
public:
    static constexpr std::uint32_t kTemplateModeOption = 3;
    static constexpr int kFailed = 100;   // the step counter after a failure

    explicit EnrolmentFamily(QualityFamily &quality) : m_quality(quality) {}

    bool serves(std::uint32_t command) const override;
    bool servesMini(std::uint8_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void miniReply(Context &ctx, const MiniPacket &packet) override;
    void linkClosed(Context &ctx) override;

    // ENROLL: the Minimized first scan, or (General) the template mode and
    // then the "Register Fingerprint..." question.
    void click(Context &ctx);
    // The dialog's answer: the first scan.
    void start(Context &ctx, const EnrolRequest &request);
    // The lift dialog (OK true) and the "2nd Finger Register" box.
    void lifted(Context &ctx, bool ok);
    void secondFinger(Context &ctx, bool ok);
    void miniLifted(Context &ctx, bool ok);

    int templateMode() const { return m_mode; }
    int counter() const { return m_counter; }
    // The longest ID and password the dialog takes on the line.
    static int maxIdLength(Line line) { return line == Line::Vexa01 ? 10 : 9; }
    static int maxPasswordLength(Line line) { return line == Line::Vexa01 ? 16 : 15; }

private:
    enum class Wait { Nothing, TemplateMode, Lift, SecondFinger, MiniLift };

    void askDialog(Context &ctx);
    void scanDone(Context &ctx, std::uint32_t userCount);
    void nextStep(Context &ctx);
    void send(Context &ctx, std::uint32_t step);
    void complete(Context &ctx, std::uint32_t userCount);
    bool twoFingers(const Context &ctx) const;
    bool alwaysQuality(const Context &ctx) const;
    void ask(Context &ctx, Prompt::Kind kind, Wait wait);

    QualityFamily &m_quality;
    EnrolRequest m_request;
    int m_mode = 2;
    int m_counter = 0;
    std::uint32_t m_userCount = 0;
    Wait m_wait = Wait::Nothing;
    int m_miniScan = 0;
};

} // namespace corvex
