#include "settingwindow.h"

#include "deskmimic/commands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace deskmimic {

namespace {

// "  9600" to "115200" for speed codes 3 to 9.
QStringList speedTexts()
{
    QStringList out;
    for (char c = '3'; c <= '9'; ++c)
        out << QString("%1").arg(*baudForSpeedCode(c), 6);
    return out;
}

} // namespace

SettingWindow::SettingWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx),
      m_flow(ctx.serial.link(), ctx.work(),
             {[this](const std::string &s) { showStatus(s); },
              [this](char port, char speed, std::string *error) {
                  QString why;
                  const bool ok = m_ctx.serial.open(port - '0', speed, m_ctx.programFolder, &why);
                  if (!ok && error)
                      *error = why.toStdString();
                  return ok;
              },
              [this](bool small) { m_ctx.state.smallImage = small; }, [this] { setButtonsEnabled(true); }})
{
    setObjectName("Setting");
    setWindowTitle("  Setting");
    auto *layout = new QVBoxLayout(this);
    auto button = [this](const QString &name, const QString &text = {}) {
        auto *b = new QPushButton(text.isEmpty() ? name : text);
        b->setObjectName(name);
        b->setAutoDefault(false);
        m_buttons << b;
        return b;
    };
    auto combo = [](const QString &name, const QStringList &items) {
        auto *c = new QComboBox;
        c->setObjectName(name);
        c->addItems(items);
        return c;
    };
    auto edit = [this](const QString &name, const QString &text) {
        auto *e = new QLineEdit(text);
        e->setObjectName(name);
        m_edits[name] = e;
        return e;
    };

    Settings settings(ctx.work());
    auto *sw = new QGroupBox("S/W Setting");
    sw->setObjectName("S/W Setting");
    auto *sg = new QGridLayout(sw);
    m_port = combo("Port", {"COM1", "COM2"});
    m_port->setCurrentIndex(settings.port() == '2' ? 1 : 0);
    m_swSpeed = combo("Speed", speedTexts());
    m_swSpeed->setCurrentIndex(std::clamp(settings.speedCode() - '3', 0, 6));
    auto *start = button("Start");
    m_viewImage = new QCheckBox("View a Image");
    m_viewImage->setObjectName("View a Image");
    m_viewImage->setChecked(ctx.state.viewImage);
    m_fpsize = combo("Fingerprint\nSize", {"    404", "   9052", "   1172"});
    const std::string fp = settings.fpsize();
    m_fpsize->setCurrentIndex(fp == "0" ? 0 : fp == "2" ? 2 : 1);
    auto *setFp = button("Set Fingerprint\nSize", "Set");
    sg->addWidget(new QLabel("Port"), 0, 0);
    sg->addWidget(m_port, 0, 1);
    sg->addWidget(new QLabel("Speed"), 0, 2);
    sg->addWidget(m_swSpeed, 0, 3);
    sg->addWidget(start, 0, 4);
    sg->addWidget(m_viewImage, 1, 0, 1, 2);
    sg->addWidget(new QLabel("Fingerprint\nSize"), 1, 2);
    sg->addWidget(m_fpsize, 1, 3);
    sg->addWidget(setFp, 1, 4);
    layout->addWidget(sw);

    auto *hw = new QGroupBox("H/W Setting");
    hw->setObjectName("H/W Setting");
    auto *hg = new QGridLayout(hw);
    const QDateTime now = QDateTime::currentDateTime();
    int row = 0;
    auto addRow = [&](const QString &label, QList<QWidget *> fields, HwItem item) {
        hg->addWidget(new QLabel(label), row, 0);
        int col = 1;
        for (QWidget *w : fields)
            hg->addWidget(w, row, col++);
        auto *set = button("Set " + label, "Set");
        hg->addWidget(set, row, 4);
        connect(set, &QPushButton::clicked, this, [this, item] { send(item); });
        ++row;
    };
    addRow("Date",
           {edit("Year", QString::number(now.date().year())), edit("Month", QString::number(now.date().month())),
            edit("Day", QString::number(now.date().day()))},
           HwItem::Date);
    addRow("Time",
           {edit("Hour", QString::number(now.time().hour())), edit("Minute", QString::number(now.time().minute())),
            edit("Second", QString::number(now.time().second()))},
           HwItem::Time);
    m_combos["Speed"] = combo("Speed", speedTexts());
    m_combos["Speed"]->setCurrentIndex(std::clamp(settings.hardwareSpeedCode() - '3', 0, 6));
    addRow("Speed", {m_combos["Speed"]}, HwItem::Speed);
    m_combos["Image Size"] = combo("Image Size", {"144*176", "288*352"});
    m_combos["Image Size"]->setCurrentIndex(ctx.state.smallImage ? 0 : 1);
    addRow("Image Size", {m_combos["Image Size"]}, HwItem::ImageSize);
    addRow("Maximum Data\r\n     per user", {edit("Maximum Data\r\n     per user", "1")}, HwItem::MaxData);
    addRow("Log Term", {edit("Log Term", "100")}, HwItem::LogTerm);
    addRow("Security\nLevel", {edit("Security\nLevel", "3")}, HwItem::MatchingLevel);
    m_combos["Wiegand"] = combo("ON/OFF", {"ON", "OFF"});
    addRow("Wiegand", {m_combos["Wiegand"]}, HwItem::Wiegand);
    addRow("Vender ID", {edit("Vender ID", "0")}, HwItem::VendorId);
    m_combos["GPIO Port"] = combo("GPIO Port", {"0", "1"});
    m_combos["Direction"] = combo("Direction", {"IN", "OUT"});
    addRow("GPIO Direction", {m_combos["GPIO Port"], m_combos["Direction"]}, HwItem::GpioDirection);
    m_combos["Value"] = combo("Value", {"0", "1"});
    addRow("GPIO Value", {m_combos["Value"]}, HwItem::GpioValue);
    m_combos["Encryption"] = combo("Encryption", {"ON", "OFF"});
    m_combos["Encryption"]->setCurrentIndex(1);
    addRow("Encryption", {m_combos["Encryption"]}, HwItem::Encryption);
    auto *actions = new QHBoxLayout;
    const std::pair<const char *, HwItem> execs[] = {
        {"Default Setting", HwItem::LoadDefault}, {"Reset System", HwItem::ResetSystem}, {"Sleep ON", HwItem::SleepOn}};
    for (const auto &[name, item] : execs) {
        auto *b = button(name);
        const HwItem it = item;
        connect(b, &QPushButton::clicked, this, [this, it] { send(it); });
        actions->addWidget(b);
    }
    hg->addLayout(actions, row, 0, 1, 5);
    layout->addWidget(hw);

    m_status = new QLineEdit;
    m_status->setObjectName("status");
    m_status->setReadOnly(true);
    layout->addWidget(m_status);

    connect(start, &QPushButton::clicked, this, [this] {
        m_flow.softwareLink(static_cast<char>('1' + m_port->currentIndex()),
                            static_cast<char>('3' + m_swSpeed->currentIndex()));
    });
    connect(m_viewImage, &QCheckBox::toggled, this, [this](bool on) { m_ctx.state.viewImage = on; });
    connect(setFp, &QPushButton::clicked, this, [this] { m_flow.setFingerprintSize(m_fpsize->currentIndex()); });
    connect(&ctx.serial, &SerialLink::replied, this, &SettingWindow::onReply);
}

HwValues SettingWindow::values() const
{
    auto num = [this](const char *name) { return m_edits.value(name)->text().trimmed().toInt(); };
    auto text = [this](const char *name) { return m_edits.value(name)->text().toLatin1().toStdString(); };
    HwValues v;
    v.year = num("Year");
    v.month = num("Month");
    v.day = num("Day");
    v.hour = num("Hour");
    v.minute = num("Minute");
    v.second = num("Second");
    v.speedCode = static_cast<char>('3' + m_combos.value("Speed")->currentIndex());
    v.smallImage = m_combos.value("Image Size")->currentIndex() == 0;
    v.maxData = text("Maximum Data\r\n     per user");
    v.logTerm = text("Log Term");
    v.matchingLevel = text("Security\nLevel");
    v.wiegandOn = m_combos.value("Wiegand")->currentIndex() == 0;
    v.vendorId = text("Vender ID");
    v.gpioPort = m_combos.value("GPIO Port")->currentIndex();
    v.gpioOut = m_combos.value("Direction")->currentIndex() == 1;
    v.gpioValue = m_combos.value("Value")->currentIndex();
    v.encryptionOn = m_combos.value("Encryption")->currentIndex() == 0;
    return v;
}

void SettingWindow::setButtonsEnabled(bool on)
{
    for (QPushButton *b : m_buttons)
        b->setEnabled(on);
}

void SettingWindow::showStatus(const std::string &text)
{
    m_status->setText(qs(text));
}

void SettingWindow::send(HwItem item)
{
    setButtonsEnabled(false);
    switch (m_flow.send(item, values())) {
    case SettingFlow::Sent::Yes:
        m_ctx.serial.rearm();
        return;
    case SettingFlow::Sent::InvalidNumber:
        m_ctx.dialogs.message(this, "Setting", kInvalidNumber);
        break;
    case SettingFlow::Sent::Refused:
        showStatus("The value holds characters that cannot be sent");
        break;
    }
    setButtonsEnabled(true);
}

void SettingWindow::onReply(const Reply &reply)
{
    m_flow.onReply(reply, m_ctx.serial.now());
    m_ctx.serial.rearm();
}

} // namespace deskmimic
