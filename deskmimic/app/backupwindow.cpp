#include "backupwindow.h"

#include "deskmimic/logfile.h"
#include "deskmimic/settings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace deskmimic {

namespace {

QPushButton *makeButton(const QString &name, QList<QPushButton *> &all)
{
    auto *b = new QPushButton(name);
    b->setObjectName(name);
    b->setAutoDefault(false);
    all << b;
    return b;
}

QRadioButton *makeRadio(const QString &name)
{
    auto *r = new QRadioButton(name);
    r->setObjectName(name);
    return r;
}

} // namespace

BackupWindow::BackupWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName("Backup");
    setWindowTitle("  Backup");
    auto *layout = new QVBoxLayout(this);

    auto *users = new QGroupBox(" User Data ");
    users->setObjectName(" User Data ");
    auto *ug = new QGridLayout(users);
    m_oneUser = makeRadio("One User");
    auto *allUser = makeRadio("All User");
    allUser->setChecked(true);
    m_userId = new QLineEdit;
    m_userId->setObjectName("ID :");
    m_userId->setEnabled(false);
    ug->addWidget(m_oneUser, 0, 0);
    ug->addWidget(allUser, 0, 1);
    ug->addWidget(new QLabel("ID :"), 1, 0);
    ug->addWidget(m_userId, 1, 1);
    auto *backup = makeButton("Backup", m_buttons);
    auto *restoreButton = makeButton("Restore", m_buttons);
    auto *compatible = makeButton("Backup_Compatible", m_buttons);
    ug->addWidget(backup, 2, 0);
    ug->addWidget(restoreButton, 2, 1);
    ug->addWidget(compatible, 2, 2);
    layout->addWidget(users);

    auto *info = new QGroupBox("Get Info of All User");
    info->setObjectName("Get Info of All User");
    auto *ig = new QHBoxLayout(info);
    auto *get = makeButton("Get", m_buttons);
    m_result = new QComboBox;
    m_result->setObjectName("Result : ");
    ig->addWidget(get);
    ig->addWidget(new QLabel("Result : "));
    ig->addWidget(m_result, 1);
    layout->addWidget(info);

    auto *logs = new QGroupBox(" Log Data ");
    logs->setObjectName(" Log Data ");
    auto *lg = new QGridLayout(logs);
    auto *flash = makeButton("Write Logs on flash", m_buttons);
    m_latestLog = makeRadio("Latest Log");
    auto *allLog = makeRadio("All Log");
    allLog->setChecked(true);
    auto *logBackup = makeButton("Backup", m_buttons);
    auto *view = makeButton("View", m_buttons);
    lg->addWidget(flash, 0, 0, 1, 2);
    lg->addWidget(m_latestLog, 1, 0);
    lg->addWidget(allLog, 1, 1);
    lg->addWidget(logBackup, 2, 0);
    lg->addWidget(view, 2, 1);
    layout->addWidget(logs);

    auto *bang = new QPushButton("!");
    bang->setObjectName("!");
    bang->setAutoDefault(false);
    layout->addWidget(bang);
    m_status = new QLineEdit;
    m_status->setObjectName("status");
    m_status->setReadOnly(true);
    layout->addWidget(m_status);

    connect(m_oneUser, &QRadioButton::toggled, m_userId, &QLineEdit::setEnabled);
    connect(backup, &QPushButton::clicked, this, [this] { backupUsers(false); });
    connect(compatible, &QPushButton::clicked, this, [this] { backupUsers(true); });
    connect(restoreButton, &QPushButton::clicked, this, &BackupWindow::restore);
    connect(get, &QPushButton::clicked, this, [this] {
        m_result->clear();
        run(std::make_unique<UserInfoQuery>(m_ctx.serial.link(), m_ctx.work(), events()),
            [](FlowBase &f) { return static_cast<UserInfoQuery &>(f).start(); });
    });
    connect(flash, &QPushButton::clicked, this, [this] {
        run(std::make_unique<LogBackup>(m_ctx.serial.link(), m_ctx.work(), events()),
            [](FlowBase &f) { return static_cast<LogBackup &>(f).startWriteOnFlash(); });
    });
    connect(logBackup, &QPushButton::clicked, this, &BackupWindow::backupLogs);
    connect(view, &QPushButton::clicked, this, &BackupWindow::viewLog);
    connect(bang, &QPushButton::clicked, this, [this] { setButtonsEnabled(true); });
    connect(&ctx.serial, &SerialLink::replied, this, &BackupWindow::onReply);
}

BackupWindow::~BackupWindow()
{
    // A transfer cut short by closing the window stops here.
    m_ctx.serial.link().stopUpload();
    m_ctx.serial.link().cancelPending();
}

FlowEvents BackupWindow::events()
{
    return {[this](const std::string &s) { showStatus(s); },
            [this](const std::string &m) { m_ctx.dialogs.message(this, "Backup", qs(m)); },
            [this] {
                if (auto *q = dynamic_cast<UserInfoQuery *>(m_flow.get()))
                    for (const std::string &e : q->entries())
                        m_result->addItem(qs(e));
                if (m_result->count() > 0)
                    m_result->setCurrentIndex(0);
                setButtonsEnabled(true);
            }};
}

void BackupWindow::setButtonsEnabled(bool on)
{
    for (QPushButton *b : m_buttons)
        b->setEnabled(on);
}

void BackupWindow::showStatus(const std::string &text)
{
    m_status->setText(qs(text));
}

bool BackupWindow::run(std::unique_ptr<FlowBase> flow, const std::function<bool(FlowBase &)> &start)
{
    setButtonsEnabled(false);
    m_flow = std::move(flow);
    if (!start(*m_flow)) {
        setButtonsEnabled(true);
        return false;
    }
    m_ctx.serial.rearm();
    return true;
}

void BackupWindow::backupUsers(bool compatible)
{
    const int recordSize = Settings(m_ctx.work()).recordSize();
    const bool one = m_oneUser->isChecked();
    const std::string id = m_userId->text().toLatin1().toStdString();
    if (one && id.size() != 4) {
        m_ctx.dialogs.message(this, "Backup", "Invalid User ID");
        return;
    }
    run(std::make_unique<UserBackup>(m_ctx.serial.link(), m_ctx.work(), recordSize, events()),
        [=](FlowBase &f) {
            auto &b = static_cast<UserBackup &>(f);
            return one ? b.startOne(id, compatible) : b.startAll(compatible);
        });
}

void BackupWindow::restore()
{
    if (!m_korvin) {
        std::string error;
        m_korvin = KorvinLibrary::load(QCoreApplication::applicationDirPath().toStdString(), &error);
    }
    const int recordSize = Settings(m_ctx.work()).recordSize();
    run(std::make_unique<UserRestore>(m_ctx.serial.link(), m_ctx.work(), recordSize, m_korvin.get(), events()),
        [this](FlowBase &f) { return static_cast<UserRestore &>(f).start(m_ctx.serial.now()); });
}

void BackupWindow::backupLogs()
{
    const bool latest = m_latestLog->isChecked();
    run(std::make_unique<LogBackup>(m_ctx.serial.link(), m_ctx.work(), events()), [=](FlowBase &f) {
        auto &l = static_cast<LogBackup &>(f);
        return latest ? l.startLatest() : l.startAll();
    });
}

void BackupWindow::viewLog()
{
    LogFile log(m_ctx.work());
    std::string error;
    auto rows = log.rows(&error);
    if (!rows) {
        m_ctx.dialogs.message(this, "Backup", log.exists() ? qs(error) : QString("No log file"));
        return;
    }
    auto *viewer = new LogViewer(*rows, this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->open();
}

void BackupWindow::onReply(const Reply &reply)
{
    if (m_flow)
        m_flow->onReply(reply, m_ctx.serial.now());
    m_ctx.serial.rearm();
}

LogViewer::LogViewer(const std::vector<LogRow> &rows, QWidget *parent) : QDialog(parent)
{
    setObjectName("Log Viewer");
    setWindowTitle("deskmim.log");
    auto *layout = new QVBoxLayout(this);
    auto *list = new QTreeWidget;
    list->setObjectName("log");
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({"DATE", "TIME", "ID", "CMD", "ADDRESS", "RESULT"});
    const int widths[] = {90, 90, 60, 60, 130};
    for (int i = 0; i < 5; ++i)
        list->setColumnWidth(i, widths[i]);
    list->header()->setStretchLastSection(true);
    for (const LogRow &r : rows)
        list->addTopLevelItem(new QTreeWidgetItem(
            QStringList{qs(r.date), qs(r.time), qs(r.id), qs(r.command), qs(r.address), qs(r.result)}));
    layout->addWidget(list);
    resize(620, 400);
}

} // namespace deskmimic
