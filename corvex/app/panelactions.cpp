#include "panelactions.h"

#include "corvex/operations/change.h"
#include "corvex/operations/control.h"
#include "corvex/operations/deletion.h"
#include "corvex/operations/enrolment.h"
#include "corvex/operations/master.h"
#include "corvex/operations/matching.h"
#include "corvex/templatefile.h"
#include "suite/fileerror.h"
#include "suite/fileio.h"

#include <QFile>
#include <QPushButton>

using namespace corvex;

PanelActions::PanelActions(QWidget *window, Controller &controller, Dialogs &dialogs)
    : QObject(window), m_window(window), m_controller(controller), m_dialogs(dialogs)
{
    connect(&m_controller, &Controller::asked, this, [this](const Prompt &p) {
        QMetaObject::invokeMethod(this, [this, p] { answer(p); }, Qt::QueuedConnection);
    });
}

template <class F, class A>
void PanelActions::act(A &&action)
{
    m_controller.session().act<F>(m_controller.now(), std::forward<A>(action));
    m_controller.afterEvent();
}

Line PanelActions::line() const
{
    const Model *m = m_controller.session().view().model;
    return m && m->vexa01() ? Line::Vexa01 : Line::Vexa10;
}

bool PanelActions::vexa10() const { return line() == Line::Vexa10; }

void PanelActions::connectButtons(const std::map<QString, QPushButton *> &buttons)
{
    const std::pair<const char *, void (PanelActions::*)()> handlers[] = {
        {"btnVerify", &PanelActions::verify},
        {"btnIdentify", &PanelActions::identify},
        {"btnInstantMatching", &PanelActions::instantMatching},
        {"btnGetTemplate", &PanelActions::getTemplate},
        {"btnInstantVerify", &PanelActions::instantVerify},
        {"btnInstantIdentify", &PanelActions::instantIdentify},
        {"btnEnterMaster", &PanelActions::enterMaster},
        {"btnEnroll", &PanelActions::enroll},
        {"btnDelete", &PanelActions::deleteUser},
        {"btnChange", &PanelActions::changeClicked},
        {"btnCancel", &PanelActions::cancel},
        {"btnStatus", &PanelActions::status},
    };
    for (auto [name, handler] : handlers) {
        const auto it = buttons.find(name);
        if (it != buttons.end())
            connect(it->second, &QPushButton::clicked, this, handler);
    }
}

void PanelActions::showFailure(const std::string &text)
{
    act<MatchingFamily>([&](MatchingFamily &, Context &c) { c.message(MessageKind::Failure, text); });
}

std::optional<std::uint32_t> PanelActions::cipher()
{
    if (!vexa10())
        return 0;
    auto choice = m_dialogs.choose(m_window, "Select Encryption/Decryption Type...", "Encryption/Decryption Type",
                                   {"Default (DES)", "Ostrel01 compatible style "}, 0);
    if (!choice)
        return std::nullopt;
    return static_cast<std::uint32_t>(*choice);
}

std::optional<std::string> PanelActions::templateFile()
{
    const QString path = m_dialogs.openTemplate(m_window);
    if (path.isEmpty())
        return std::nullopt;
    suite::FileError error;
    const auto bytes = suite::readFile(path.toStdString(), error);
    if (!bytes) {
        showFailure(suite::fileErrorTextEnglish(error));
        return std::nullopt;
    }
    std::string why;
    auto templ = templateFromFile(line(), *bytes, &why);
    if (!templ)
        showFailure(why);
    return templ;
}

std::optional<QString> PanelActions::fingerprintId()
{
    return m_dialogs.text(m_window, "Input Fingerprint ID", "Fingerprint ID:", false,
                          static_cast<int>(idWidth(line())) - 1);
}

void PanelActions::verify()
{
    auto type = m_dialogs.choose(m_window, "Select type of verification", "Verification type",
                                 {"Fingerprint verification", "Password verification"}, 0);
    if (!type)
        return;
    if (*type == 0) {
        auto id = fingerprintId();
        if (!id)
            return;
        act<MatchingFamily>([&](MatchingFamily &f, Context &c) { f.verify(c, false, id->toStdString()); });
        return;
    }
    auto both = m_dialogs.idAndPassword(m_window, "Input Fingerprint ID & Password", "ID Password:",
                                        static_cast<int>(idWidth(line())) - 1, 15);
    if (!both)
        return;
    act<MatchingFamily>([&](MatchingFamily &f, Context &c) {
        f.verify(c, true, both->first.toStdString(), both->second.toStdString());
    });
}

void PanelActions::identify()
{
    act<MatchingFamily>([](MatchingFamily &f, Context &c) { f.identify(c); });
}

void PanelActions::instantMatching()
{
    auto templ = templateFile();
    if (!templ)
        return;
    auto style = cipher();
    if (!style)
        return;
    act<MatchingFamily>([&](MatchingFamily &f, Context &c) { f.instantMatching(c, *style, *templ); });
}

void PanelActions::getTemplate()
{
    auto style = cipher();
    if (!style)
        return;
    act<MatchingFamily>([&](MatchingFamily &f, Context &c) { f.getTemplate(c, *style); });
}

void PanelActions::instantVerify()
{
    auto id = fingerprintId();
    if (!id)
        return;
    auto templ = templateFile();
    if (!templ)
        return;
    act<MatchingFamily>([&](MatchingFamily &f, Context &c) { f.instantVerify(c, id->toStdString(), *templ); });
}

void PanelActions::instantIdentify()
{
    auto templ = templateFile();
    if (!templ)
        return;
    act<MatchingFamily>([&](MatchingFamily &f, Context &c) { f.instantIdentify(c, *templ); });
}

void PanelActions::enterMaster()
{
    act<MasterFamily>([](MasterFamily &f, Context &c) { f.click(c); });
}

void PanelActions::enroll()
{
    act<EnrolmentFamily>([](EnrolmentFamily &f, Context &c) { f.click(c); });
}

void PanelActions::deleteUser()
{
    std::string id;
    if (m_controller.session().currentSettings().protocol == Protocol::General) {
        auto answer = fingerprintId();
        if (!answer)
            return;
        id = answer->toStdString();
    }
    act<DeletionFamily>([&](DeletionFamily &f, Context &c) { f.deleteUser(c, id); });
}

void PanelActions::changeClicked()
{
    act<ChangeFamily>([](ChangeFamily &f, Context &c) { f.click(c); });
}

void PanelActions::change(int templateMode)
{
    const QStringList choices{"Change Master Privilege && Save",
                              "Change Password && Save",
                              "Change 1st Finger Template from Host (Same Finger)",
                              "Change 1st Finger Template from Sensor (Same Finger)",
                              "Change 1st Finger Template from Host (Different Finger)",
                              "Change 1st Finger Template from Sensor (Different Finger)",
                              "Change 2nd Finger Template from Host (Same Finger)",
                              "Change 2nd Finger Template from Host (Different Finger)",
                              "Change 2nd Finger Template from Sensor (Same Finger)",
                              "Change 2nd Finger Template from Sensor (Different Finger)"};
    std::vector<bool> offered;
    for (int i = 0; i < choices.size(); ++i)
        offered.push_back(ChangeFamily::offered(i, templateMode));
    auto index = m_dialogs.choose(m_window, "Change Fingerprint Database...", "Change", choices, 0, offered);
    if (!index)
        return;
    ChangeRequest r;
    r.index = *index;
    if (r.index == 1) {
        auto both = m_dialogs.idAndPassword(m_window, "Input Fingerprint ID & Password", "ID Password:", 10, 16);
        if (!both)
            return;
        r.id = both->first.toStdString();
        r.password = both->second.toStdString();
    } else {
        auto id = fingerprintId();
        if (!id)
            return;
        r.id = id->toStdString();
    }
    if (r.index == 0) {
        auto privilege = m_dialogs.choose(m_window, "Input Fingerprint ID & Privilege", "Privilege:",
                                          {"User", "Master"}, 0);
        if (!privilege)
            return;
        r.privilege = static_cast<std::uint32_t>(*privilege);
    }
    if (ChangeFamily::firstCode(r.index) == 16 || ChangeFamily::firstCode(r.index) == 19) {
        auto templ = templateFile();
        if (!templ)
            return;
        r.templ = *templ;
    }
    act<ChangeFamily>([&](ChangeFamily &f, Context &c) { f.start(c, r); });
}

void PanelActions::cancel()
{
    act<ControlFamily>([](ControlFamily &f, Context &c) { f.cancel(c); });
}

void PanelActions::status()
{
    act<ControlFamily>([](ControlFamily &f, Context &c) { f.status(c); });
}

void PanelActions::devicePassword()
{
    auto answer = m_dialogs.devicePassword(m_window);
    if (!answer)
        return;
    if (answer->action == DevicePasswordAnswer::Action::Delete) {
        act<MasterFamily>([](MasterFamily &f, Context &c) { f.deleteDevicePassword(c); });
        return;
    }
    const std::string password = answer->password.toStdString();
    act<MasterFamily>([&](MasterFamily &f, Context &c) { f.setDevicePassword(c, password, password); });
}

void PanelActions::masterCredential(bool firstProtocol)
{
    const bool vexa01 = !vexa10();
    auto type = m_dialogs.choose(m_window, "Enter Master Mode", "Authentication Type",
                                 {"Master FP Verification", "Master Password Verification", "Device Password ",
                                  "Master FP from Host (Vexa style)", "Master FP from Host (Ostrel01 style) "},
                                 0, {true, true, true, true, !vexa01});
    if (!type)
        return;
    MasterCredential c;
    c.type = static_cast<std::uint32_t>(*type >= 3 ? *type + 1 : *type);   // 3 is the probe
    if (c.type != 2) {
        auto id = fingerprintId();
        if (!id)
            return;
        c.id = id->toStdString();
    }
    if (c.type == 1 || c.type == 2) {
        auto password = m_dialogs.text(m_window, c.type == 1 ? "Input Master Password" : "Device Password",
                                       c.type == 1 ? "Master Password:" : "Password:", true, 15);
        if (!password)
            return;
        c.password = password->toStdString();
    }
    if (c.type == 4 || c.type == 5) {
        auto templ = templateFile();
        if (!templ)
            return;
        c.templ = *templ;
    }
    (void)firstProtocol;   // the family knows which exchange asked
    act<MasterFamily>([&](MasterFamily &f, Context &ctx) { f.credential(ctx, c); });
}

void PanelActions::answer(const Prompt &p)
{
    switch (p.kind) {
    case Prompt::Kind::Enrol: {
        auto request = m_dialogs.enrol(m_window, line());
        if (request)
            act<EnrolmentFamily>([&](EnrolmentFamily &f, Context &c) { f.start(c, *request); });
        break;
    }
    case Prompt::Kind::Lift: {
        const bool ok = m_dialogs.confirm(m_window, "Lift your fingertip...", true);
        act<EnrolmentFamily>([&](EnrolmentFamily &f, Context &c) { f.lifted(c, ok); });
        break;
    }
    case Prompt::Kind::MiniLift: {
        const bool ok = m_dialogs.confirm(m_window, "Lift your fingertip...", true);
        act<EnrolmentFamily>([&](EnrolmentFamily &f, Context &c) { f.miniLifted(c, ok); });
        break;
    }
    case Prompt::Kind::SecondFinger: {
        const bool ok = m_dialogs.confirm(m_window, "2nd Finger Register", false);
        act<EnrolmentFamily>([&](EnrolmentFamily &f, Context &c) { f.secondFinger(c, ok); });
        break;
    }
    case Prompt::Kind::Change:
        change(p.templateMode);
        break;
    case Prompt::Kind::ChangeTemplate: {
        // A cancelled or unreadable file ends the change.
        const auto templ = templateFile();
        act<ChangeFamily>([&](ChangeFamily &f, Context &c) { f.secondTemplate(c, templ); });
        break;
    }
    case Prompt::Kind::ChangeLift: {
        const bool ok = m_dialogs.confirm(m_window, "Lift your fingertip...", true);
        act<ChangeFamily>([&](ChangeFamily &f, Context &c) { f.lifted(c, ok); });
        break;
    }
    case Prompt::Kind::MasterCredential:
        masterCredential(p.firstProtocol);
        break;
    case Prompt::Kind::SaveTemplate: {
        const QString path = m_dialogs.saveTemplate(m_window);
        if (path.isEmpty())
            break;
        suite::FileError error;
        const bool ok = suite::writeFileAtomic(path.toStdString(), p.data, error);
        const std::string why = ok ? std::string() : suite::fileErrorTextEnglish(error);
        act<MatchingFamily>([&](MatchingFamily &f, Context &c) { f.templateSaved(c, path.toStdString(), why); });
        break;
    }
    }
}
