#include "mainwindow.h"

#include "captureactions.h"
#include "imagecontrol.h"
#include "dialogs.h"
#include "firmwarewindow.h"
#include "iodialog.h"
#include "dbmanagerdialog.h"
#include "logdialog.h"
#include "systeminfodialog.h"
#include "timedialog.h"
#include "userdatadialog.h"
#include "messagewindow.h"
#include "panelactions.h"
#include "packettracewindow.h"
#include "serialcommdialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

using namespace corvex;

namespace {
QString text(const std::string &s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
} // namespace

MainWindow::MainWindow(const QString &programFolder, QWidget *parent, Dialogs *dialogs)
    : QMainWindow(parent), m_controller(programFolder, this)
{
    setObjectName("CMainFrame");
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    if (!dialogs) {
        m_ownDialogs = std::make_unique<WidgetDialogs>();
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = dialogs;
    m_actions = new PanelActions(this, m_controller, *m_dialogs);
    m_message = new MessageWindow(this);
    buildMenus();
    setCentralWidget(buildPanel());
    CaptureControls controls;
    controls.capture = m_buttons["btnCapture"];
    controls.continuous = m_continuous;
    controls.start = m_buttons["btnStart"];
    controls.success = findChild<QLineEdit *>("edtSuccess");
    controls.fail = findChild<QLineEdit *>("edtFail");
    controls.cancel = m_buttons["btnCancel"];
    controls.openImage = m_later["actOpenImage"];
    controls.saveImage = m_later["actSaveImage"];
    m_captureActions = new CaptureActions(this, m_controller, *m_dialogs, controls);
    m_actions->connectButtons(m_buttons);
    connect(m_later["actDevicePassword"], &QAction::triggered, m_actions, &PanelActions::devicePassword);
    connect(m_later["actSystemInformation"], &QAction::triggered, this, [this] {
        // Choosing the item again closes the window.
        if (QPointer<QDialog> &open = m_tools["actSystemInformation"]; open) {
            open->close();
            return;
        }
        const Model *model = m_controller.session().view().model;
        openTool("actSystemInformation", [this, model]() -> QDialog * {
            if (model && model->vexa01())
                return new Vexa01SystemDialog(this, m_controller, *m_dialogs);
            return new Vexa10SystemDialog(this, m_controller);
        });
    });
    connect(m_later["actDatabaseManager"], &QAction::triggered, this, [this] {
        // Choosing the item again closes the window.
        if (QPointer<QDialog> &open = m_tools["actDatabaseManager"]; open) {
            open->close();
            return;
        }
        openTool("actDatabaseManager", [this] { return new DbManagerDialog(this, m_controller, *m_dialogs); });
    });
    connect(m_later["actLogData"], &QAction::triggered, this,
            [this] { openTool("actLogData", [this] { return new LogDialog(this, m_controller, *m_dialogs); }); });
    connect(m_later["actUserData"], &QAction::triggered, this,
            [this] { openTool("actUserData", [this] { return new UserDataDialog(this, m_controller); }); });
    connect(m_later["actSetTime"], &QAction::triggered, this,
            [this] { openTool("actSetTime", [this] { return new TimeDialog(this, m_controller); }); });
    connect(m_later["actIoControl"], &QAction::triggered, this,
            [this] { openTool("actIoControl", [this] { return new IoDialog(this, m_controller); }); });

    connect(&m_controller, &Controller::changed, this, &MainWindow::refresh);
    connect(&m_controller, &Controller::messageShown, this,
            [this](MessageKind kind, const QString &t) { m_message->show(kind, t); });
    connect(&m_controller, &Controller::traced, this, [this](bool sent, const Packet &p) {
        if (m_trace)
            m_trace->add(sent, p);
    });
    // Enter presses CONNECT / DISCONNECT wherever the focus is in the window.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            QPushButton *b = m_buttons["btnConnect"];
            if (b->isEnabled())
                b->click();
        });
    }
    refresh();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow()
{
    disconnect(&m_controller, nullptr, this, nullptr);
    // The trace window goes first, while the menu item it unchecks exists.
    if (m_trace) {
        m_trace->disconnect(this);
        delete m_trace;
    }
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    QMenu *protocol = file->addMenu("Select &Protocol");
    protocol->setObjectName("mnuSelectProtocol");
    auto *protocols = new QActionGroup(this);
    m_general = protocol->addAction("General Protocol");
    m_general->setObjectName("actGeneralProtocol");
    m_minimized = protocol->addAction("Minimized Protocol");
    m_minimized->setObjectName("actMinimizedProtocol");
    for (QAction *a : {m_general, m_minimized}) {
        a->setCheckable(true);
        protocols->addAction(a);
    }
    connect(m_general, &QAction::triggered, this, [this] {
        m_controller.session().chooseProtocol(m_controller.now(), Protocol::General);
        m_controller.afterEvent();
    });
    connect(m_minimized, &QAction::triggered, this, [this] {
        m_controller.session().chooseProtocol(m_controller.now(), Protocol::Minimized);
        m_controller.afterEvent();
    });

    QMenu *device = file->addMenu("Select &Device");
    device->setObjectName("mnuSelectDevice");
    for (const Model &m : models()) {
        QAction *a = device->addAction(QString::fromLatin1(m.name));
        a->setObjectName(QString("actDevice") + QString::fromLatin1(m.name).remove('-'));
        a->setCheckable(true);
        const std::uint32_t type = m.deviceType;
        connect(a, &QAction::triggered, this, [this, type] {
            m_controller.session().chooseModel(m_controller.now(), type);
            m_controller.afterEvent();
            refresh();
        });
        m_devices[type] = a;
    }
    QAction *serial = file->addAction("&Serial Comm...");
    serial->setObjectName("actSerialComm");
    connect(serial, &QAction::triggered, this, &MainWindow::openSerialDialog);
    file->addSeparator();
    auto later = [this](QMenu *menu, const char *name, const char *caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        a->setEnabled(false);
        m_later[name] = a;
        return a;
    };
    later(file, "actOpenImage", "&Open Image...");
    later(file, "actSaveImage", "Save Image &As...");
    file->addSeparator();
    QAction *exit = file->addAction("E&xit");
    exit->setObjectName("actExit");
    connect(exit, &QAction::triggered, this, &QWidget::close);

    m_viewMenu = menuBar()->addMenu("&View");
    m_viewMenu->setObjectName("mnuView");
    m_traceAction = m_viewMenu->addAction("Packet &Trace...");
    m_traceAction->setObjectName("actPacketTrace");
    m_traceAction->setCheckable(true);
    connect(m_traceAction, &QAction::triggered, this, &MainWindow::toggleTrace);
    m_viewMenu->addSeparator();
    later(m_viewMenu, "actSystemInformation", "System &Information...");
    later(m_viewMenu, "actDatabaseManager", "Database &Manager...");
    later(m_viewMenu, "actLogData", "&Log Data...");
    later(m_viewMenu, "actUserData", "&User Data...");

    m_toolsMenu = menuBar()->addMenu("&Tools");
    m_toolsMenu->setObjectName("mnuTools");
    later(m_toolsMenu, "actDevicePassword", "&Device Password...");
    later(m_toolsMenu, "actSetTime", "Set &Time...");
    later(m_toolsMenu, "actIoControl", "I/O &Control...");
    later(m_toolsMenu, "actUpgradeFirmware", "&Upgrade Firmware...");

    QMenu *help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    QAction *aboutAction = help->addAction("&About Corvex...");
    aboutAction->setObjectName("actAbout");
    connect(aboutAction, &QAction::triggered, this, &MainWindow::about);

    QAction *upgrade = m_later["actUpgradeFirmware"];
    upgrade->setEnabled(true);
    connect(upgrade, &QAction::triggered, this, &MainWindow::upgradeFirmware);
}

QPushButton *MainWindow::button(const char *name, const char *caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setEnabled(false);
    b->setMinimumWidth(150);
    m_buttons[name] = b;
    return b;
}

QWidget *MainWindow::buildPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName("CCorvexView");

    auto *frame = new QGroupBox(panel);
    frame->setObjectName("frmImage");
    m_image = new RawImageControl(frame);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_image, 0, Qt::AlignCenter);
    frame->setFixedSize(260 + 24, 300 + 24);

    auto *column = new QVBoxLayout;
    column->addWidget(button("btnEnterMaster", "ENTER MASTER", panel));
    column->addWidget(button("btnEnroll", "ENROLL", panel));
    column->addWidget(button("btnChange", "CHANGE", panel));
    column->addWidget(button("btnDelete", "DELETE", panel));
    column->addSpacing(6);
    column->addWidget(button("btnVerify", "VERIFY", panel));
    column->addWidget(button("btnIdentify", "IDENTIFY", panel));
    column->addWidget(button("btnGetTemplate", "GET TEMPLATE", panel));
    column->addWidget(button("btnInstantMatching", "INSTANT MATCHING", panel));
    column->addWidget(button("btnInstantVerify", "INSTANT VERIFY", panel));
    column->addWidget(button("btnInstantIdentify", "INSTANT IDENTIFY", panel));
    column->addSpacing(6);
    column->addWidget(button("btnCapture", "CAPTURE", panel));
    m_continuous = new QCheckBox("Continuous Capture", panel);
    m_continuous->setObjectName("chkContinuousCapture");
    m_continuous->setEnabled(false);
    column->addWidget(m_continuous);
    auto *counters = new QGridLayout;
    counters->addWidget(button("btnStart", "START", panel), 0, 0, 2, 1);
    auto *success = new QLineEdit("0", panel);
    success->setObjectName("edtSuccess");
    auto *fail = new QLineEdit("0", panel);
    fail->setObjectName("edtFail");
    for (QLineEdit *e : {success, fail}) {
        e->setReadOnly(true);
        e->setMaximumWidth(60);
    }
    counters->addWidget(new QLabel("Success", panel), 0, 1);
    counters->addWidget(success, 0, 2);
    counters->addWidget(new QLabel("Fail", panel), 1, 1);
    counters->addWidget(fail, 1, 2);
    column->addLayout(counters);
    column->addSpacing(6);
    column->addWidget(button("btnStatus", "STATUS", panel));
    column->addWidget(button("btnCancel", "CANCEL", panel));
    QPushButton *power = button("btnPower", "POWER OFF", panel);
    power->hide();
    column->addWidget(power);
    QPushButton *connectButton = button("btnConnect", "CONNECT", panel);
    connectButton->setEnabled(true);
    connectButton->setDefault(true);
    connect(connectButton, &QPushButton::clicked, this, &MainWindow::connectClicked);
    column->addWidget(connectButton);
    column->addStretch();

    auto *info = new QGroupBox("Information", panel);
    info->setObjectName("grpInformation");
    auto *grid = new QGridLayout(info);
    auto label = [info](const char *name) {
        auto *l = new QLabel(info);
        l->setObjectName(name);
        return l;
    };
    m_deviceType = label("lblDeviceType");
    m_firmware = label("lblFirmwareVersion");
    m_userCount = label("lblUserCount");
    m_serialPort = label("lblSerialPort");
    m_baudRate = label("lblBaudRate");
    m_protocol = label("lblProtocol");
    grid->addWidget(m_deviceType, 0, 0);
    grid->addWidget(m_firmware, 1, 0);
    grid->addWidget(m_userCount, 2, 0);
    grid->addWidget(m_serialPort, 0, 1);
    grid->addWidget(m_baudRate, 1, 1);
    grid->addWidget(m_protocol, 2, 1);

    m_status = new QLineEdit(panel);
    m_status->setObjectName("edtStatus");
    m_status->setReadOnly(true);
    m_status->setFocusPolicy(Qt::ClickFocus);

    auto *top = new QHBoxLayout;
    top->addWidget(frame, 0, Qt::AlignTop);
    top->addLayout(column);
    auto *layout = new QVBoxLayout(panel);
    layout->addLayout(top);
    layout->addWidget(info);
    layout->addWidget(m_status);
    return panel;
}

void MainWindow::refresh()
{
    const View &v = m_controller.session().view();
    const PanelState &s = v.panel;
    setWindowTitle(text(v.title));
    m_viewMenu->setEnabled(s.viewMenu);
    m_toolsMenu->setEnabled(s.toolsMenu);
    const Protocol protocol = m_controller.session().currentSettings().protocol;
    m_general->setChecked(protocol == Protocol::General);
    m_minimized->setChecked(protocol == Protocol::Minimized);
    for (auto &[type, action] : m_devices) {
        action->setEnabled(s.selectDevice);
        action->setChecked(v.model && v.model->deviceType == type);
    }
    m_buttons["btnEnterMaster"]->setText(s.enterMasterCaption);
    m_buttons["btnEnterMaster"]->setEnabled(s.enterMaster);
    for (const char *name : {"btnEnroll", "btnDelete"})
        m_buttons[name]->setEnabled(s.enrollDelete);
    m_buttons["btnChange"]->setEnabled(s.change);
    for (const char *name : {"btnIdentify", "btnCancel", "btnStatus"})
        m_buttons[name]->setEnabled(s.identifyCancelStatus);
    for (const char *name : {"btnVerify", "btnInstantMatching", "btnGetTemplate"})
        m_buttons[name]->setEnabled(s.captureAndMatching);
    for (const char *name : {"btnInstantVerify", "btnInstantIdentify"})
        m_buttons[name]->setEnabled(s.instantVerifyIdentify);
    m_later["actDevicePassword"]->setEnabled(s.devicePassword);
    for (const char *name : {"actSystemInformation", "actDatabaseManager", "actLogData", "actUserData"})
        m_later[name]->setEnabled(s.masterMenuItems);
    for (const char *name : {"actSetTime", "actIoControl"})
        m_later[name]->setEnabled(s.timeAndIo);
    m_buttons["btnConnect"]->setText(s.connectCaption);
    QPushButton *power = m_buttons["btnPower"];
    power->setText(v.powerCaptionOff ? "POWER OFF" : "POWER ON");
    power->setVisible(s.powerVisible);

    m_deviceType->setText(text(v.info.deviceType));
    m_firmware->setText(text(v.info.firmware));
    m_userCount->setText(text(v.info.userCount));
    m_serialPort->setText(text(v.info.serialPort));
    m_baudRate->setText(text(v.info.baudRate));
    m_protocol->setText(text(v.info.protocol));
    m_status->setText(text(v.status));
    syncFirmware();
    m_imageWidth = v.imageWidth;
    m_imageHeight = v.imageHeight;
    m_image->setImage(m_controller.session().image(), m_imageWidth, m_imageHeight);
    if (m_captureActions)
        m_captureActions->refresh();
}

void MainWindow::connectClicked()
{
    m_controller.session().connectClicked(m_controller.now());
    m_controller.afterEvent();
}

void MainWindow::openSerialDialog()
{
    const Settings s = m_controller.session().currentSettings();
    SerialCommDialog dialog(
        this, s.comPort, m_controller.session().currentSettings().baud,
        [this](int index) {
            m_controller.session().setBaudRate(m_controller.now(), index);
            m_controller.afterEvent();
        },
        [this](int index) {
            m_controller.session().setComPort(m_controller.now(), index);
            m_controller.afterEvent();
        });
    dialog.exec();
}

void MainWindow::toggleTrace()
{
    if (m_trace) {
        m_trace->close();
        return;
    }
    m_trace = new PacketTraceWindow(this);
    m_trace->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_trace, &QObject::destroyed, this, [this] { m_traceAction->setChecked(false); });
    m_traceAction->setChecked(true);
    m_trace->show();
}

void MainWindow::about()
{
    QDialog box(this);
    box.setObjectName("CAboutDlg");
    box.setWindowTitle("About Corvex");
    auto *layout = new QVBoxLayout(&box);
    auto *version = new QLabel("Corvex Version 1.07", &box);
    version->setObjectName("lblVersion");
    layout->addWidget(version);
    auto *ok = new QPushButton("OK", &box);
    ok->setObjectName("btnOk");
    connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    box.exec();
}

FirmwareWindow *MainWindow::firmwareWindow() const { return m_firmwareWindow; }

void MainWindow::upgradeFirmware()
{
    Session &session = m_controller.session();
    if (session.family<FirmwareFamily>()->active())
        return;
    const QString path =
        m_dialogs->openFile(this, {"Open", "Binary files(*.bin)|*.bin|All files|*.*|", "*.BIN"});
    if (path.isEmpty())
        return;
    QFile file(path);
    std::string bytes;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        // Never more than one byte past what the module can take: enough to
        // tell a file that is too large.
        const QByteArray data = file.read(static_cast<qint64>(FirmwareFamily::kMaxImage) + 1);
        readable = file.error() == QFileDevice::NoError;
        bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    }
    const std::string name = QFileInfo(path).fileName().toLocal8Bit().toStdString();
    session.act<FirmwareFamily>(m_controller.now(), [&](FirmwareFamily &f, Context &c) {
        if (readable)
            f.start(c, std::move(bytes));
        else
            f.unreadable(c, name);
    });
    m_controller.afterEvent();
}

void MainWindow::syncFirmware()
{
    const FirmwareFamily *family = m_controller.session().family<FirmwareFamily>();
    const FirmwareFamily::Progress &p = family->progress();
    if (!p.open) {
        if (m_firmwareWindow) {
            m_firmwareWindow->hide();
            m_firmwareWindow->deleteLater();
            m_firmwareWindow = nullptr;
        }
        centralWidget()->setEnabled(true);
        menuBar()->setEnabled(true);
        return;
    }
    if (!m_firmwareWindow) {
        m_firmwareWindow = new FirmwareWindow(this, [this] {
            bool closed = true;
            m_controller.session().act<FirmwareFamily>(m_controller.now(), [&](FirmwareFamily &f, Context &) {
                closed = f.closeWindow();
            });
            return closed;
        });
    }
    // The main window waits while the progress window is up.
    centralWidget()->setEnabled(!p.shown);
    menuBar()->setEnabled(!p.shown);
    if (p.shown)
        m_firmwareWindow->show(p);
    else
        m_firmwareWindow->hide();
    if (family->questionPending() && !m_askingQuit) {
        // Asked from the event loop, not from inside the reply's handling.
        m_askingQuit = true;
        QTimer::singleShot(0, this, [this] {
            const bool quit = m_dialogs->ask(this, QMessageBox::Warning, QString::fromLatin1(FirmwareFamily::kQuitQuestion));
            m_askingQuit = false;
            m_controller.session().act<FirmwareFamily>(m_controller.now(), [&](FirmwareFamily &f, Context &c) {
                f.answerQuit(c, quit);
            });
            m_controller.afterEvent();
        });
    }
}

void MainWindow::openTool(const QString &action, const std::function<QDialog *()> &make)
{
    QPointer<QDialog> &tool = m_tools[action];
    if (!tool) {
        tool = make();
        tool->setAttribute(Qt::WA_DeleteOnClose);
    }
    tool->show();
    tool->raise();
    tool->activateWindow();
}
