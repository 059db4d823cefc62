#include "dbmanagerdialog.h"

#include "controller.h"
#include "dialogs.h"

#include "corvex/operations/control.h"
#include "corvex/operations/database.h"
#include "corvex/operations/enrolment.h"
#include "corvex/operations/records.h"
#include "corvex/recordfile.h"
#include "suite/fileio.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace corvex;

namespace {

constexpr int kRecordRole = Qt::UserRole + 1;

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QTreeWidget *list(QWidget *parent, const char *name, const QStringList &columns, const QList<int> &widths,
                  bool checks)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(name);
    l->setRootIsDecorated(false);
    l->setHeaderLabels(columns);
    for (int i = 0; i < widths.size(); ++i)
        l->setColumnWidth(i, widths[i]);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setAllColumnsShowFocus(checks);
    if (checks)
        l->setStyleSheet("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }");
    return l;
}

} // namespace

// ---- "Uploading..." -------------------------------------------------------

UploadWindow::UploadWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName("CUploadDlg");
    setWindowTitle("Uploading...");
    setModal(false);
    auto *warning = new QLabel("WARNING: DON'T STOP THIS PROCESS", this);
    warning->setObjectName("lblWarning");
    warning->setAlignment(Qt::AlignCenter);
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("prgUpload");
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(320);
    m_counter = new QLabel("0/100", this);
    m_counter->setObjectName("lblCounter");
    m_counter->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(warning);
    layout->addWidget(m_bar);
    layout->addWidget(m_counter);
}

void UploadWindow::show(int done, int total)
{
    m_bar->setRange(0, total);
    m_bar->setValue(done);
    m_counter->setText(QString("%1/%2").arg(done).arg(total));
    if (!isVisible())
        QDialog::show();
}

void UploadWindow::reject()
{
    hide();
    emit closedByUser();
}

// ---- "DB Manager" -----------------------------------------------------------

DbManagerDialog::DbManagerDialog(QWidget *parent, Controller &controller, Dialogs &dialogs)
    : QDialog(parent), m_controller(controller), m_dialogs(dialogs)
{
    setObjectName("CDBManagerDlg");
    setWindowTitle("DB Manager");
    Session &session = m_controller.session();
    const Model *model = session.view().model;
    m_checks = !model || model->recordTransfer;
    // The template mode of the moment decides the record size.
    m_templateMode = session.family<EnrolmentFamily>()->templateMode();

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName("tabDbManager");

    auto *device = new QWidget(tabs);
    device->setObjectName("tabDevice");
    m_device = m_checks ? list(device, "lstDevice", {"CHECK", "ID", "AUTHORITY"}, {60, 70, 80}, true)
                        : list(device, "lstDevice", {"ID", "AUTHORITY"}, {70, 80}, false);
    m_deviceAll = new QCheckBox("Select All", device);
    m_deviceAll->setObjectName("chkSelectAll");
    m_deviceAll->setVisible(m_checks);
    auto *getList = button(device, "btnGetFingerprintList", "GET FINGERPRINT LIST");
    auto *download = button(device, "btnDownload", "DOWNLOAD");
    auto *deleteRecord = button(device, "btnDeleteRecord", "DELETE RECORD");
    auto *deleteAllRecord = button(device, "btnDeleteAllRecord", "DELETE ALL RECORD");
    auto *deleteAllUser = button(device, "btnDeleteAllUser", "DELETE ALL USER");
    auto *deleteAllMaster = button(device, "btnDeleteAllMaster", "DELETE ALL MASTER");
    auto *setMaster = button(device, "btnSetMaster", "SET MASTER");
    auto *resetMaster = button(device, "btnResetMaster", "RESET MASTER");
    auto *status = button(device, "btnStatusCheck", "STATUS CHECK");
    auto *cancel = button(device, "btnCancel", "CANCEL");
    auto *close = button(device, "btnClose", "CLOSE");
    download->setVisible(m_checks);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {getList, download, deleteRecord, deleteAllRecord, deleteAllUser, deleteAllMaster,
                           setMaster, resetMaster, status, cancel, close})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(m_device);
    left->addWidget(m_deviceAll);
    auto *deviceLayout = new QHBoxLayout(device);
    deviceLayout->addLayout(left, 1);
    deviceLayout->addLayout(buttons);

    auto *host = new QWidget(tabs);
    host->setObjectName("tabHost");
    m_host = list(host, "lstHost", {"CHECK", "ID", "AUTHORITY", "TIME"}, {60, 70, 80, 150}, true);
    m_hostAll = new QCheckBox("Select All", host);
    m_hostAll->setObjectName("chkHostSelectAll");
    auto *openButton = button(host, "btnOpen", "OPEN");
    auto *uploadButton = button(host, "btnUpload", "UPLOAD");
    auto *clear = button(host, "btnClear", "CLEAR");
    auto *hostButtons = new QVBoxLayout;
    for (QPushButton *b : {openButton, uploadButton, clear})
        hostButtons->addWidget(b);
    hostButtons->addStretch();
    auto *hostLeft = new QVBoxLayout;
    hostLeft->addWidget(m_host);
    hostLeft->addWidget(m_hostAll);
    auto *hostLayout = new QHBoxLayout(host);
    hostLayout->addLayout(hostLeft, 1);
    hostLayout->addLayout(hostButtons);
    // The models without record transfer offer no Host list.
    for (QWidget *w : std::initializer_list<QWidget *>{m_host, m_hostAll, openButton, uploadButton, clear})
        w->setVisible(m_checks);

    tabs->addTab(device, "Device");
    tabs->addTab(host, "Host");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    resize(560, 420);

    m_upload = new UploadWindow(this);

    connect(getList, &QPushButton::clicked, this, &DbManagerDialog::getList);
    connect(download, &QPushButton::clicked, this, &DbManagerDialog::download);
    connect(deleteRecord, &QPushButton::clicked, this, &DbManagerDialog::deleteRecord);
    connect(deleteAllRecord, &QPushButton::clicked, this, [this] { deleteAll(0); });
    connect(deleteAllUser, &QPushButton::clicked, this, [this] { deleteAll(1); });
    connect(deleteAllMaster, &QPushButton::clicked, this, [this] { deleteAll(2); });
    connect(setMaster, &QPushButton::clicked, this, [this] { this->setMaster(true); });
    connect(resetMaster, &QPushButton::clicked, this, [this] { this->setMaster(false); });
    connect(status, &QPushButton::clicked, this, [this] {
        m_controller.session().act<ControlFamily>(m_controller.now(), [](ControlFamily &f, Context &c) { f.status(c); });
        m_controller.afterEvent();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_controller.session().act<ControlFamily>(m_controller.now(), [](ControlFamily &f, Context &c) { f.cancel(c); });
        m_controller.afterEvent();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_deviceAll, &QCheckBox::toggled, this, [this](bool on) { selectAll(m_device, on); });
    connect(m_hostAll, &QCheckBox::toggled, this, [this](bool on) { selectAll(m_host, on); });
    connect(openButton, &QPushButton::clicked, this, &DbManagerDialog::openRecordFiles);
    connect(uploadButton, &QPushButton::clicked, this, &DbManagerDialog::upload);
    connect(clear, &QPushButton::clicked, this, &DbManagerDialog::clearHost);
    connect(m_upload, &UploadWindow::closedByUser, this, [this] {
        m_controller.session().family<RecordsFamily>()->closeWindow();
    });

    m_revision = session.family<DatabaseFamily>()->revision();
    m_downloads = session.family<RecordsFamily>()->downloads();
    connect(&m_controller, &Controller::changed, this, &DbManagerDialog::engineChanged);
    // Closed by the user: a chain in progress ends at its next reply.
    connect(this, &QDialog::finished, this, [this] {
        m_controller.session().family<DatabaseFamily>()->stop();
        m_controller.session().family<RecordsFamily>()->stop();
    });
}

DbManagerDialog::~DbManagerDialog() = default;

bool DbManagerDialog::checkBoxes() const { return m_checks; }

void DbManagerDialog::message(const QString &text)
{
    const std::string t = text.toStdString();
    m_controller.session().act<DatabaseFamily>(m_controller.now(), [&](DatabaseFamily &, Context &c) {
        c.message(MessageKind::Failure, t);
    });
    m_controller.afterEvent();
}

void DbManagerDialog::selectAll(QTreeWidget *l, bool on)
{
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        l->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// The ticked rows (check-box lists) or the selected row; whether any of
// them is a master or a user.
std::vector<std::string> DbManagerDialog::chosenIds(bool *anyMaster, bool *anyUser) const
{
    std::vector<std::string> ids;
    const int idColumn = m_checks ? 1 : 0;
    const int authority = idColumn + 1;
    *anyMaster = *anyUser = false;
    for (int i = 0; i < m_device->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_device->topLevelItem(i);
        const bool chosen = m_checks ? item->checkState(0) == Qt::Checked : item->isSelected();
        if (!chosen)
            continue;
        ids.push_back(item->text(idColumn).toLatin1().toStdString());
        (item->text(authority) == "MASTER" ? *anyMaster : *anyUser) = true;
    }
    return ids;
}

void DbManagerDialog::getList()
{
    m_controller.session().act<DatabaseFamily>(m_controller.now(), [](DatabaseFamily &d, Context &c) { d.list(c); });
    m_controller.afterEvent();
}

void DbManagerDialog::deleteRecord()
{
    bool masters = false, users = false;
    std::vector<std::string> ids = chosenIds(&masters, &users);
    if (ids.empty())
        return message("There is no selected item.");
    if (!m_checks && !m_dialogs.ask(this, QMessageBox::Question, "Are you sure to delete the selected record?"))
        return;
    m_controller.session().act<DatabaseFamily>(m_controller.now(), [&](DatabaseFamily &d, Context &c) {
        d.deleteUsers(c, std::move(ids));
    });
    m_controller.afterEvent();
}

void DbManagerDialog::deleteAll(unsigned which)
{
    const char *question = which == 0 ? "Are you sure to delete all records?" : "Are you sure to delete all users?";
    if (!m_dialogs.ask(this, QMessageBox::Question, question))
        return;
    m_controller.session().act<DatabaseFamily>(m_controller.now(), [&](DatabaseFamily &d, Context &c) {
        d.deleteAll(c, which);
    });
    m_controller.afterEvent();
}

void DbManagerDialog::setMaster(bool master)
{
    bool masters = false, users = false;
    std::vector<std::string> ids = chosenIds(&masters, &users);
    if (ids.empty())
        return message("There is no selected item.");
    if (master && masters)
        return message("The selected record is MASTER");
    if (!master && users)
        return message("The selected record is not MASTER");
    if (!m_checks && !m_dialogs.ask(this, QMessageBox::Question,
                                    master ? "Do you want to change the selected record to master record?"
                                           : "Do you want to change the selected record to general record?"))
        return;
    m_controller.session().act<DatabaseFamily>(m_controller.now(), [&](DatabaseFamily &d, Context &c) {
        d.setMaster(c, std::move(ids), master);
    });
    m_controller.afterEvent();
}

void DbManagerDialog::download()
{
    const std::optional<int> how = m_dialogs.choose(this, "Select Download Type...", QString(),
                                                    {"To get checked records...", "To get full records..."}, 0);
    if (!how)
        return;
    const int mode = m_templateMode;
    if (*how == 0) {
        bool masters = false, users = false;
        std::vector<std::string> ids = chosenIds(&masters, &users);
        if (ids.empty())
            return message("There is no selected item.");
        m_controller.session().act<RecordsFamily>(m_controller.now(), [&](RecordsFamily &r, Context &c) {
            r.downloadIds(c, std::move(ids), mode);
        });
    } else {
        m_controller.session().act<RecordsFamily>(m_controller.now(), [&](RecordsFamily &r, Context &c) {
            r.downloadAll(c, mode);
        });
    }
    m_controller.afterEvent();
}

void DbManagerDialog::openRecordFiles()
{
    const QStringList paths = m_dialogs.openFiles(
        this, {"Open", "Record Files(*.rec)|*.rec|Multi-Record Files(*.mrc)|*.mrc|All Files|*.*|", "*.REC"});
    const Model *model = m_controller.session().view().model;
    const Line line = model && model->vexa01() ? Line::Vexa01 : Line::Vexa10;
    const std::size_t size = recordSize(line, m_templateMode);
    for (const QString &path : paths) {
        const std::string native = path.toLocal8Bit().toStdString();
        if (!suite::fileExists(native))
            return message("File not fount!!!");
        if (static_cast<std::size_t>(QFileInfo(path).size()) != size)
            return message(kWrongRecord);
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext == "mrc")
            continue;
        if (ext != "rec")
            return message("We didn't support this file!!!");
        std::string error;
        const std::optional<std::string> bytes = suite::readFile(native, &error);
        if (!bytes)
            return message(QString::fromLocal8Bit(error.c_str()));
        // The size is checked again on what was read: the file may have
        // changed in between.
        const std::optional<RecordInfo> info = readRecord(*bytes, line, m_templateMode);
        if (!info)
            return message(kWrongRecord);
        auto *item = new QTreeWidgetItem(m_host);
        item->setCheckState(0, Qt::Unchecked);
        item->setText(1, QString::fromLatin1(info->id.c_str()));
        item->setText(2, info->master ? "MASTER" : "USER");
        if (info->time)
            item->setText(3, QString::fromLatin1(recordTimeText(*info->time).c_str()));
        item->setData(0, kRecordRole, QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    }
}

void DbManagerDialog::upload()
{
    std::vector<std::string> records;
    for (int i = 0; i < m_host->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_host->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            records.push_back(item->data(0, kRecordRole).toByteArray().toStdString());
    }
    if (records.empty())
        return message("There is no selected item.");
    const int mode = m_templateMode;
    m_controller.session().act<RecordsFamily>(m_controller.now(), [&](RecordsFamily &r, Context &c) {
        r.upload(c, std::move(records), mode);
    });
    m_controller.afterEvent();
}

void DbManagerDialog::clearHost()
{
    m_host->clear();
    m_hostAll->setChecked(false);
}

void DbManagerDialog::engineChanged()
{
    Session &session = m_controller.session();
    if (session.family<DatabaseFamily>()->revision() != m_revision)
        refillDevice();

    RecordsFamily *records = session.family<RecordsFamily>();
    const RecordsFamily::Progress &p = records->progress();
    if (p.open && p.shown)
        m_upload->show(p.done, p.total);
    else if (!p.open)
        m_upload->hide();
    if (records->questionPending() && !m_busy) {
        m_busy = true;
        QTimer::singleShot(0, this, [this] {
            const bool quit = m_dialogs.ask(this, QMessageBox::Warning, RecordsFamily::kQuitQuestion);
            m_controller.session().act<RecordsFamily>(m_controller.now(), [&](RecordsFamily &r, Context &c) {
                r.answerQuit(c, quit);
            });
            m_busy = false;
            m_controller.afterEvent();
        });
    }
    if (records->downloads() != m_downloads) {
        m_downloads = records->downloads();
        // Written from the event loop, not from inside the reply's handling.
        QTimer::singleShot(0, this, &DbManagerDialog::writeDownloads);
    }
}

void DbManagerDialog::refillDevice()
{
    const DatabaseFamily *db = m_controller.session().family<DatabaseFamily>();
    m_revision = db->revision();
    // Ticks stay with their IDs across a change of authority.
    QSet<QString> ticked;
    for (int i = 0; i < m_device->topLevelItemCount(); ++i)
        if (m_device->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked.insert(m_device->topLevelItem(i)->text(1));
    m_device->clear();
    const int idColumn = m_checks ? 1 : 0;
    for (const DatabaseFamily::Row &row : db->rows()) {
        auto *item = new QTreeWidgetItem(m_device);
        const QString id = QString::fromLatin1(row.id.c_str());
        if (m_checks)
            item->setCheckState(0, ticked.contains(id) ? Qt::Checked : Qt::Unchecked);
        item->setText(idColumn, id);
        item->setText(idColumn + 1, row.master ? "MASTER" : "");
    }
}

void DbManagerDialog::writeDownloads()
{
    // Every record of the transfer arrived; each goes whole to its own file.
    const std::string folder = m_controller.folder().toLocal8Bit().toStdString();
    m_controller.session().act<RecordsFamily>(m_controller.now(), [&](RecordsFamily &r, Context &c) {
        std::string failure;
        for (const RecordsFamily::File &f : r.files()) {
            std::string error;
            if (!suite::writeFileAtomic(suite::joinPath(folder, f.name), f.bytes, &error)) {
                failure = error;
                break;
            }
        }
        r.written(c, failure);
    });
    m_controller.afterEvent();
}
