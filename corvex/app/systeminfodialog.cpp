#include "systeminfodialog.h"

#include "controller.h"
#include "dialogs.h"

#include "corvex/operations/options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace corvex;

namespace {

QPushButton *button(QWidget *parent, const QString &name, const char *caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// A number box; empty or not a number reads as -1, which every range refuses.
int boxValue(const QLineEdit *e)
{
    bool ok = false;
    const int v = e->text().toInt(&ok);
    return ok ? v : -1;
}

const QStringList kSpeeds = {"115200", "57600", "38400", "19200", "14400", "9600"};

} // namespace

// ---- Vexa10 line --------------------------------------------------------

Vexa10SystemDialog::Vexa10SystemDialog(QWidget *parent, Controller &controller)
    : QDialog(parent), m_controller(controller)
{
    setObjectName("CSystemInfoDlg");
    setWindowTitle("System Information");
    auto *layout = new QVBoxLayout(this);
    auto group = [&](const char *title, std::initializer_list<std::pair<const char *, const char *>> fields,
                     const char *buttonName, const char *caption) {
        auto *g = new QGroupBox(title, this);
        auto *grid = new QGridLayout(g);
        int row = 0;
        for (const auto &[name, label] : fields) {
            auto *e = new QLineEdit(g);
            e->setObjectName(name);
            e->setMaximumWidth(60);
            m_edits[name] = e;
            grid->addWidget(new QLabel(label, g), row, 0);
            grid->addWidget(e, row++, 1);
        }
        QPushButton *b = button(g, buttonName, caption);
        grid->addWidget(b, 0, 2, row, 1);
        layout->addWidget(g);
        return std::pair{g, b};
    };
    auto [image, setImage] = group("Image Option", {{"edtGain", "Gain"}, {"edtBrightness", "Brightness"},
                                                    {"edtContrast", "Contrast"}},
                                   "btnSetImageOption", "SET IMAGE OPTION");
    auto [security, setSecurity] = group("Security Level", {{"edtVerification", "Verification"},
                                                            {"edtIdentification", "Identification"}},
                                         "btnSetSecurityLevel", "SET SECURITY LEVEL");
    auto [period, setPeriod] = group("Capture Period", {{"edtCapturePeriod", "Capture Period"}},
                                     "btnSetCapturePeriod", "SET CAPTURE PERIOD");
    auto *options = new QGroupBox(this);
    auto *optGrid = new QGridLayout(options);
    m_latent = new QCheckBox("Latent Option", options);
    m_latent->setObjectName("chkLatentOption");
    m_log = new QCheckBox("Log Enable", options);
    m_log->setObjectName("chkLogEnable");
    QPushButton *setLatent = button(options, "btnSetLatentOption", "SET LATENT OPTION");
    QPushButton *setLog = button(options, "btnSetLogOption", "SET LOG OPTION");
    optGrid->addWidget(m_latent, 0, 0);
    optGrid->addWidget(setLatent, 0, 1);
    optGrid->addWidget(m_log, 1, 0);
    optGrid->addWidget(setLog, 1, 1);
    layout->addWidget(options);
    auto *defaults = new QGroupBox("Set Default Option", this);
    auto *defLayout = new QHBoxLayout(defaults);
    const Model *model = m_controller.session().view().model;
    auto *type = new QLabel(QString("Device Type: ") + (model ? model->name : "???"), defaults);
    type->setObjectName("lblDeviceType");
    QPushButton *setDefault = button(defaults, "btnSetDefaultOption", "SET DEFAULT OPTION");
    defLayout->addWidget(type);
    defLayout->addWidget(setDefault);
    layout->addWidget(defaults);
    QPushButton *get = button(this, "btnGetSystemInformation", "GET SYSTEM INFORMATION");
    layout->addWidget(get);

    auto act = [this](auto &&f) {
        m_controller.session().act<OptionsFamily>(m_controller.now(), f);
        m_controller.afterEvent();
    };
    connect(setImage, &QPushButton::clicked, this, [=, this] {
        act([&](OptionsFamily &o, Context &c) {
            o.setImageOption(c, value("edtGain"), value("edtBrightness"), value("edtContrast"));
        });
    });
    connect(setSecurity, &QPushButton::clicked, this, [=, this] {
        act([&](OptionsFamily &o, Context &c) {
            o.setSecurityLevel(c, value("edtVerification"), value("edtIdentification"));
        });
    });
    connect(setPeriod, &QPushButton::clicked, this, [=, this] {
        act([&](OptionsFamily &o, Context &c) { o.setCapturePeriod(c, value("edtCapturePeriod")); });
    });
    connect(setLatent, &QPushButton::clicked, this, [=, this] {
        act([&](OptionsFamily &o, Context &c) { o.setLatentOption(c, m_latent->isChecked() ? 1 : 0); });
    });
    connect(setLog, &QPushButton::clicked, this, [=, this] {
        act([&](OptionsFamily &o, Context &c) { o.setLogOption(c, m_log->isChecked() ? 1 : 0); });
    });
    connect(setDefault, &QPushButton::clicked, this,
            [=] { act([](OptionsFamily &o, Context &c) { o.setDefaults(c); }); });
    connect(get, &QPushButton::clicked, this, [=] { act([](OptionsFamily &o, Context &c) { o.read(c); }); });
    (void)image, (void)security, (void)period;

    m_seen = m_controller.session().family<OptionsFamily>()->loaded();
    connect(&m_controller, &Controller::changed, this, &Vexa10SystemDialog::loaded);
    act([](OptionsFamily &o, Context &c) { o.read(c); });
}

int Vexa10SystemDialog::value(const char *name) const { return boxValue(m_edits.at(name)); }

void Vexa10SystemDialog::loaded()
{
    const OptionsFamily *o = m_controller.session().family<OptionsFamily>();
    if (o->loaded() == m_seen)
        return;
    m_seen = o->loaded();
    const Vexa10Options &v = o->vexa10();
    const std::pair<const char *, int> values[] = {{"edtGain", v.gain},
                                                   {"edtBrightness", v.brightness},
                                                   {"edtContrast", v.contrast},
                                                   {"edtVerification", v.verification},
                                                   {"edtIdentification", v.identification},
                                                   {"edtCapturePeriod", v.capturePeriod}};
    for (const auto &[name, value] : values)
        m_edits[name]->setText(QString::number(value));
    m_latent->setChecked(v.latent != 0);
    m_log->setChecked(v.log != 0);
}

// ---- Vexa01 line --------------------------------------------------------

Vexa01SystemDialog::Vexa01SystemDialog(QWidget *parent, Controller &controller, Dialogs &dialogs)
    : QDialog(parent), m_controller(controller), m_dialogs(dialogs)
{
    setObjectName("CVexa01SystemInfoDlg");
    setWindowTitle("Vexa01 System Information");
    enum Kind { Edit, Check, Protocol, Speed };
    struct Field {
        std::uint32_t number;
        const char *caption;
        Kind kind;
    };
    struct Group {
        const char *title;
        std::vector<Field> fields;
    };
    const std::vector<Group> groups = {
        {"Image Sensor Option", {{33, "Gain", Edit}, {32, "Brightness", Edit}, {34, "Contrast", Edit}}},
        {"Security Level", {{48, "Verification", Edit}, {49, "Identification", Edit}}},
        {"Capture Option",
         {{50, "Register Quality", Edit}, {51, "Verify Quality", Edit}, {25, "Capture Period (Unit: 100msec)", Edit},
          {56, "Using Latent", Check}, {40, "Using Adaptive Capture", Check}}},
        {"Identify Option", {{23, "Identify Time out (Unit: 100msec)", Edit}}},
        {"Wiegand Option", {{16, "Protocol", Protocol}, {17, "Site Code", Edit}}},
        {"Relay Option", {{1, "Using Relay", Check}, {24, "Relay Time (Unit: 100msec)", Edit}}},
        {"Serial Option", {{64, "Using Channel1", Check}, {72, "Channel0", Speed}, {73, "Channel1", Speed}}},
        {"", {{2, "Using Log", Check}}},
    };
    auto *grid = new QGridLayout(this);
    int at = 0;
    for (const Group &g : groups) {
        auto *box = new QGroupBox(g.title, this);
        auto *inner = new QGridLayout(box);
        int row = 0;
        for (const Field &f : g.fields) {
            const QString id = QString::number(f.number);
            QWidget *w = nullptr;
            switch (f.kind) {
            case Edit: {
                auto *e = new QLineEdit(box);
                e->setObjectName("edtOption" + id);
                e->setMaximumWidth(60);
                m_edits[f.number] = e;
                inner->addWidget(new QLabel(f.caption, box), row, 0);
                w = e;
                break;
            }
            case Check: {
                auto *c = new QCheckBox(f.caption, box);
                c->setObjectName("chkOption" + id);
                m_checks[f.number] = c;
                w = c;
                break;
            }
            case Protocol:
            case Speed: {
                auto *l = new QComboBox(box);
                l->setObjectName("cmbOption" + id);
                l->addItems(f.kind == Protocol ? QStringList{"Not used", "Format 26bit", "Format 34bit"} : kSpeeds);
                m_lists[f.number] = l;
                inner->addWidget(new QLabel(f.caption, box), row, 0);
                w = l;
                break;
            }
            }
            inner->addWidget(w, row, 1);
            QPushButton *set = button(box, "btnSetOption" + id, "SET");
            const std::uint32_t number = f.number;
            connect(set, &QPushButton::clicked, this, [this, number] { setOption(number); });
            inner->addWidget(set, row++, 2);
        }
        grid->addWidget(box, at / 2, at % 2);
        ++at;
    }
    auto *capacityBox = new QGroupBox("User Capacity && Template Mode", this);
    auto *capLayout = new QGridLayout(capacityBox);
    m_capacity = new QLabel("User Capacity: 0", capacityBox);
    m_capacity->setObjectName("lblUserCapacity");
    m_templateMode = new QComboBox(capacityBox);
    m_templateMode->setObjectName("cmbTemplateMode");
    m_templateMode->addItems({"2", "4"});
    QPushButton *setSave = button(capacityBox, "btnSetAndSave", "SET && SAVE");
    capLayout->addWidget(m_capacity, 0, 0, 1, 3);
    capLayout->addWidget(new QLabel("Template Mode", capacityBox), 1, 0);
    capLayout->addWidget(m_templateMode, 1, 1);
    capLayout->addWidget(setSave, 1, 2);
    grid->addWidget(capacityBox, at / 2, at % 2);
    ++at;

    m_get = button(this, "btnGetSysInfo", "GET SYSINFO");
    m_save = button(this, "btnSaveSysInfo", "SAVE SYSINFO");
    QPushButton *defaults = button(this, "btnSetDefaultOption", "SET DEFAULT OPTION");
    QPushButton *close = button(this, "btnClose", "CLOSE");
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_get, m_save, defaults, close})
        buttons->addWidget(b);
    grid->addLayout(buttons, (at + 1) / 2 + 1, 0, 1, 2);

    auto act = [this](auto &&f) {
        m_controller.session().act<OptionsFamily>(m_controller.now(), f);
        m_controller.afterEvent();
    };
    connect(setSave, &QPushButton::clicked, this, [=, this] {
        const int mode = m_templateMode->currentText().toInt();
        act([&](OptionsFamily &o, Context &c) { o.setTemplateMode(c, mode); });
    });
    connect(m_get, &QPushButton::clicked, this, [=] { act([](OptionsFamily &o, Context &c) { o.read(c); }); });
    connect(m_save, &QPushButton::clicked, this, [=, this] {
        if (m_dialogs.ask(this, QMessageBox::Question, "Save current sys info?"))
            act([](OptionsFamily &o, Context &c) { o.save(c); });
    });
    connect(defaults, &QPushButton::clicked, this,
            [=] { act([](OptionsFamily &o, Context &c) { o.setDefaults(c); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    defaults->setEnabled(m_controller.session().firmwareWord() >= 0x0150);

    OptionsFamily *family = m_controller.session().family<OptionsFamily>();
    family->dialogOpened();
    m_seen = family->loaded();
    connect(&m_controller, &Controller::changed, this, [this] {
        loaded();
        refreshButtons();
    });
    refreshButtons();
    act([](OptionsFamily &o, Context &c) { o.read(c); });
}

void Vexa01SystemDialog::setOption(std::uint32_t number)
{
    int value = -1;
    if (auto e = m_edits.find(number); e != m_edits.end())
        value = boxValue(e->second);
    else if (auto c = m_checks.find(number); c != m_checks.end())
        value = c->second->isChecked() ? 1 : 0;
    else if (auto l = m_lists.find(number); l != m_lists.end())
        value = number == 16 ? l->second->currentIndex()
                             : static_cast<int>(OptionsFamily::speedCodeOfIndex(l->second->currentIndex()));
    m_controller.session().act<OptionsFamily>(m_controller.now(),
                                              [&](OptionsFamily &o, Context &c) { o.setSystemOption(c, number, value); });
    m_controller.afterEvent();
}

void Vexa01SystemDialog::refreshButtons()
{
    const bool serial = m_controller.session().family<OptionsFamily>()->serialChanged();
    m_get->setEnabled(!serial);
    m_save->setEnabled(!serial);
}

void Vexa01SystemDialog::loaded()
{
    const OptionsFamily *o = m_controller.session().family<OptionsFamily>();
    if (o->loaded() == m_seen)
        return;
    m_seen = o->loaded();
    const auto &values = o->systemValues();
    auto value = [&](std::uint32_t n) -> std::optional<std::uint32_t> {
        const auto it = values.find(n);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
    for (auto &[n, e] : m_edits)
        if (auto v = value(n))
            e->setText(QString::number(*v));
    for (auto &[n, c] : m_checks)
        if (auto v = value(n))
            c->setChecked(*v != 0);
    for (auto &[n, l] : m_lists)
        if (auto v = value(n))
            l->setCurrentIndex(n == 16 ? static_cast<int>(std::min<std::uint32_t>(*v, 2))
                                       : OptionsFamily::indexOfSpeedCode(*v));
    if (auto v = value(80))
        m_capacity->setText(QString("User Capacity: %1").arg(*v));
    m_templateMode->setCurrentIndex(o->templateMode() == 4 ? 1 : 0);
}
