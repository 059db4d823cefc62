#include "managewindow.h"

#include "deskmimic/biometrics.h"
#include "deskmimic/imagefile.h"
#include "deskmimic/settings.h"
#include "deskmimic/userlist.h"
#include "picture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace deskmimic {

ManageWindow::ManageWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx),
      m_flow(ctx.serial.link(), ctx.work(),
             {[this](const std::string &s) { showStatus(s); },
              [this](const std::string &caption) { m_ctx.dialogs.message(this, qs(caption), kPlaceFinger); },
              [this](int c, const ModuleImage &i) { showCapture(c, i); }, [this] { reloadIds(); },
              [this] { setButtonsEnabled(true); }})
{
    setObjectName("Manage");
    setWindowTitle(ctx.state.pcEnrol ? "  Fingerprint Manager with PC Pelorin" : "  Fingerprint Manager");

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel("USER ID"), 0, 0);
    m_id = new QComboBox;
    m_id->setObjectName("USER ID");
    m_id->setEditable(true);
    m_id->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(m_id, 0, 1);
    m_master = new QCheckBox("Master");
    m_master->setObjectName("Master");
    grid->addWidget(m_master, 0, 2);
    for (int i = 0; i < 3; ++i) {
        const QString caption = QString("< Fingerprint Capture %1 >").arg(i + 1);
        auto *label = new QLabel(caption);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 1, i);
        m_pictures[i] = new Picture(caption, QSize(176, 144));
        grid->addWidget(m_pictures[i], 2, i);
    }
    auto button = [this](const QString &name) {
        auto *b = new QPushButton(name);
        b->setObjectName(name);
        b->setAutoDefault(false);
        m_buttons << b;
        return b;
    };
    auto *reg = button("Register");
    auto *update = button("Update");
    auto *del = button("Delete");
    auto *delAll = button("Delete All");
    auto *count = button("Get Data Count");
    m_moduleOnly = {update, del, delAll, count};
    auto *bang = new QPushButton("!");
    bang->setObjectName("!");
    bang->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {reg, update, del, delAll, count, bang})
        row->addWidget(b);
    grid->addLayout(row, 3, 0, 1, 3);
    m_status = new QLineEdit;
    m_status->setObjectName("status");
    m_status->setReadOnly(true);
    grid->addWidget(m_status, 4, 0, 1, 3);

    m_enrolTimer.setSingleShot(true);
    connect(&m_enrolTimer, &QTimer::timeout, this, &ManageWindow::pcTick);

    connect(reg, &QPushButton::clicked, this, &ManageWindow::registerUser);
    connect(update, &QPushButton::clicked, this, [this] {
        if (auto id = checkedId()) {
            setButtonsEnabled(false);
            m_flow.setViewImage(m_ctx.state.viewImage);
            m_flow.startUpdate(*id);
            m_ctx.serial.rearm();
        }
    });
    connect(del, &QPushButton::clicked, this, [this] {
        if (auto id = checkedId()) {
            setButtonsEnabled(false);
            m_flow.remove(*id);
        }
    });
    connect(delAll, &QPushButton::clicked, this, [this] {
        setButtonsEnabled(false);
        m_flow.removeAll();
    });
    connect(count, &QPushButton::clicked, this, [this] {
        if (auto id = checkedId()) {
            setButtonsEnabled(false);
            m_flow.dataCount(*id);
        }
    });
    connect(bang, &QPushButton::clicked, this, [this] {
        setButtonsEnabled(true);
        for (Picture *p : m_pictures)
            p->clear();
    });
    connect(&ctx.serial, &SerialLink::replied, this, &ManageWindow::onReply);

    reloadIds();
    setButtonsEnabled(true);
    showStatus("Algorithm Init. Success");
}

ManageWindow::~ManageWindow()
{
    // A capture cycle cut short by closing the window sends nothing more.
    m_ctx.serial.link().cancelPending();
}

std::optional<std::string> ManageWindow::checkedId()
{
    const std::string id = m_id->currentText().toLatin1().toStdString();
    if (id.size() != 4) {
        m_ctx.dialogs.message(this, "Manage", "Invalid User ID");
        return std::nullopt;
    }
    m_ctx.state.currentId = id;
    return id;
}

void ManageWindow::setButtonsEnabled(bool on)
{
    for (QPushButton *b : m_buttons)
        b->setEnabled(on && !(m_ctx.state.pcEnrol && m_moduleOnly.contains(b)));
}

void ManageWindow::showStatus(const std::string &text)
{
    m_status->setText(qs(text));
}

void ManageWindow::reloadIds()
{
    const QString text = m_id->currentText();
    m_id->clear();
    for (const std::string &id : UserList(m_ctx.work()).ids())
        m_id->addItem(qs(id));
    m_id->setEditText(text);
}

void ManageWindow::registerUser()
{
    auto id = checkedId();
    if (!id)
        return;
    setButtonsEnabled(false);
    if (m_ctx.state.pcEnrol) {
        pcEnrol(*id);
        return;
    }
    m_flow.setViewImage(m_ctx.state.viewImage);
    m_flow.startRegister(m_master->isChecked(), *id);
    m_ctx.serial.rearm();
}

void ManageWindow::pcEnrol(const std::string &id)
{
    const std::string fpsize = Settings(m_ctx.work()).fpsize();
    m_enrol = std::make_unique<PcEnrolment>(
        m_sensor, m_ctx.work(), fpsize.empty() ? '0' : fpsize[0],
        PcEnrolment::Events{[this](const std::string &s) { showStatus(s); },
                            [this](int c, const std::uint8_t *f) { showFrame(c, f); }});
    m_enrol->start(m_ctx.serial.now(), m_master->isChecked() ? '0' : '1', id);
    pcTick();
}

void ManageWindow::pcTick()
{
    if (!m_enrol)
        return;
    const Micros now = m_ctx.serial.now();
    if (auto due = m_enrol->nextDeadline(); due && *due <= now)
        m_enrol->handleTimers(now);
    if (auto due = m_enrol->nextDeadline()) {
        m_enrolTimer.start(static_cast<int>(std::max<Micros>(0, (*due - m_ctx.serial.now() + 999) / 1000)));
        return;
    }
    // Finished, well or not.
    reloadIds();
    setButtonsEnabled(true);
}

void ManageWindow::showFrame(int capture, const std::uint8_t *frame)
{
    if (capture < 0 || capture > 2)
        return;
    QImage image(frame, 352, 288, 352, QImage::Format_Grayscale8);
    m_pictures[capture]->showImage(image.copy());
}

void ManageWindow::showCapture(int capture, const ModuleImage &image)
{
    if (capture < 0 || capture > 2)
        return;
    const std::string name = captureImageFile(capture);
    std::string error;
    if (!writeImageFile(m_ctx.work(), name, image.small ? reframeSmall(image) : image, &error)) {
        showStatus(error);
        return;
    }
    m_pictures[capture]->showFile(QDir(m_ctx.workFolder).filePath(qs(name)));
}

void ManageWindow::onReply(const Reply &reply)
{
    m_flow.setViewImage(m_ctx.state.viewImage);
    m_flow.onReply(reply, m_ctx.serial.now());
    m_ctx.serial.rearm();
}

} // namespace deskmimic
