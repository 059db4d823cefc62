#include "mainwindow.h"

#include "backupwindow.h"
#include "deskmimic/imagefile.h"
#include "deskmimic/manage.h"
#include "deskmimic/settings.h"
#include "deskmimic/userlist.h"
#include "managewindow.h"
#include "picture.h"
#include "settingwindow.h"
#include "statewindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

namespace deskmimic {

MainWindow::MainWindow(SerialLink &serial, Dialogs &dialogs, QString workFolder, QString programFolder,
                       QWidget *parent)
    : QDialog(parent),
      m_ctx{serial, dialogs, m_state, std::move(workFolder), std::move(programFolder)},
      m_compare(serial.link(),
                {[this](const std::string &s) { showStatus(s); }, [this](const ModuleImage &i) { showImage(i); },
                 [this](std::string_view data) {
                     return identifyOnPc(data, Settings(m_ctx.work()).recordSize(), m_cache, m_matcher);
                 },
                 [this](const std::string &m) { m_ctx.dialogs.message(this, "Deskmimic", qs(m)); },
                 [this] { setCommandsEnabled(true); }}),
      m_cache(m_ctx.work())
{
    setObjectName("Deskmimic");
    setWindowTitle(kMainTitle);

    auto *menu = new QMenuBar(this);
    auto *help = menu->addMenu("&Help");
    help->addSeparator();
    QAction *about = help->addAction(QString::fromUtf8("Deskmimic 정보(&A)..."));
    about->setObjectName("About");
    connect(about, &QAction::triggered, this, &MainWindow::showInformation);

    auto *grid = new QGridLayout(this);
    grid->setMenuBar(menu);
    grid->addWidget(new QLabel("USER ID"), 0, 0);
    m_id = new QComboBox;
    m_id->setObjectName("USER ID");
    m_id->setEditable(true);
    m_id->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(m_id, 0, 1, 1, 2);

    auto button = [this](const QString &name) {
        auto *b = new QPushButton(name);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    auto *compareButton = button("Compare");
    auto *manage = button("Manage");
    auto *backup = button("Backup");
    auto *setting = button("Setting");
    auto *stateButton = button("State");
    auto *matching = button("Template Matching");
    auto *bang = button("!");
    m_commands = {manage, backup, setting, compareButton, stateButton, matching};

    m_master = new QCheckBox("Master");
    m_master->setObjectName("Master");
    m_network = new QCheckBox("Network Identification");
    m_network->setObjectName("Network Identification");
    m_expand = new QCheckBox("Expand Mode");
    m_expand->setObjectName("Expand Mode");
    m_pcEnrol = new QCheckBox("PC Enroll");
    m_pcEnrol->setObjectName("PC Enroll");

    grid->addWidget(compareButton, 1, 0);
    grid->addWidget(matching, 1, 1);
    grid->addWidget(bang, 1, 2);
    grid->addWidget(m_master, 2, 0);
    grid->addWidget(m_network, 2, 1);
    grid->addWidget(m_expand, 3, 0);
    grid->addWidget(m_pcEnrol, 3, 1);
    grid->addWidget(manage, 4, 0);
    grid->addWidget(backup, 4, 1);
    grid->addWidget(setting, 5, 0);
    grid->addWidget(stateButton, 5, 1);
    m_picture = new Picture("picture", QSize(264, 216));
    grid->addWidget(m_picture, 0, 3, 7, 1);
    m_status = new QLineEdit;
    m_status->setObjectName("status");
    m_status->setReadOnly(true);
    grid->addWidget(m_status, 7, 0, 1, 4);

    connect(compareButton, &QPushButton::clicked, this, &MainWindow::compare);
    connect(matching, &QPushButton::clicked, this, &MainWindow::templateMatching);
    connect(bang, &QPushButton::clicked, this, [this] { setCommandsEnabled(true); });
    connect(m_master, &QCheckBox::toggled, this, &MainWindow::masterToggled);
    connect(m_pcEnrol, &QCheckBox::toggled, this, [this](bool on) { m_state.pcEnrol = on; });
    connect(manage, &QPushButton::clicked, this, [this] { openChild(new ManageWindow(m_ctx, this), true); });
    connect(backup, &QPushButton::clicked, this, [this] { openChild(new BackupWindow(m_ctx, this), true); });
    connect(setting, &QPushButton::clicked, this, [this] { openChild(new SettingWindow(m_ctx, this), false); });
    connect(stateButton, &QPushButton::clicked, this, [this] { openChild(new StateWindow(m_ctx, this), false); });
    connect(&m_ctx.serial, &SerialLink::replied, this, &MainWindow::onReply);

    QDir(m_ctx.workFolder).mkpath("Data");
    reloadIds();
    openLink();
}

MainWindow::~MainWindow()
{
    // An open window goes first: it uses what this one holds.
    delete m_child.data();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Neither Enter nor Esc closes the window.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void MainWindow::openLink()
{
    Settings settings(m_ctx.work());
    std::string error;
    if (!settings.createIfMissing(&error))
        showStatus(error);
    QString why;
    if (!m_ctx.serial.open(settings.port() - '0', settings.speedCode(), m_ctx.programFolder, &why))
        showStatus(why.toStdString());
}

void MainWindow::reloadIds()
{
    const QString text = m_id->currentText();
    m_id->clear();
    for (const std::string &id : UserList(m_ctx.work()).ids())
        m_id->addItem(qs(id));
    m_id->setEditText(text);
}

void MainWindow::setCommandsEnabled(bool on)
{
    for (QPushButton *b : m_commands)
        b->setEnabled(on);
    m_master->setEnabled(on);
    m_pcEnrol->setEnabled(on);
    // "Master" keeps the other two cleared and disabled.
    m_network->setEnabled(on && !m_master->isChecked());
    m_expand->setEnabled(on && !m_master->isChecked());
}

void MainWindow::showStatus(const std::string &text)
{
    m_status->setText(qs(text));
}

void MainWindow::masterToggled(bool on)
{
    if (on) {
        m_network->setChecked(false);
        m_expand->setChecked(false);
    }
    m_network->setEnabled(!on && m_master->isEnabled());
    m_expand->setEnabled(!on && m_master->isEnabled());
}

void MainWindow::compare()
{
    m_status->clear();
    m_picture->clear();
    setCommandsEnabled(false);
    CompareChoice choice{m_master->isChecked(), m_network->isChecked(), m_expand->isChecked(),
                         m_id->currentText().toLatin1().toStdString()};
    if (choice.idText.size() == 4)
        m_state.currentId = choice.idText;
    m_ctx.dialogs.message(this, "Notice", kPlaceFinger);
    m_compare.setViewImage(m_state.viewImage);
    if (!m_compare.start(choice)) {
        showStatus("The USER ID holds characters that cannot be sent");
        setCommandsEnabled(true);
    }
    m_ctx.serial.rearm();
}

void MainWindow::templateMatching()
{
    setCommandsEnabled(false);
    const QString path = m_ctx.dialogs.openFile(this, "Halvard Fingerprint files (*.QFR)|*.QFR||");
    if (path.isEmpty()) {
        setCommandsEnabled(true);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_ctx.dialogs.message(this, "Template Matching", path + " cannot be read: " + file.errorString());
        setCommandsEnabled(true);
        return;
    }
    const QByteArray head = file.read(static_cast<qint64>(kTemplateMatchingBytes));
    m_compare.setViewImage(m_state.viewImage);
    if (!m_compare.startTemplateMatching(std::string_view(head.constData(), static_cast<std::size_t>(head.size())))) {
        showStatus("The template file holds characters that cannot be sent");
        setCommandsEnabled(true);
    }
}

void MainWindow::showInformation()
{
    m_ctx.dialogs.message(this, "Deskmimic Information", "Deskmimic for Sensa Module 4.1\n6.02.27");
}

void MainWindow::onReply(const Reply &reply)
{
    if (m_child)
        return;   // the open window holds the link
    m_compare.setViewImage(m_state.viewImage);
    m_compare.onReply(reply, m_ctx.serial.now());
    m_ctx.serial.rearm();
}

void MainWindow::showImage(const ModuleImage &image)
{
    std::string error;
    if (!writeImageFile(m_ctx.work(), kMainImageFile, image, &error)) {
        showStatus(error);
        return;
    }
    m_picture->showFile(QDir(m_ctx.workFolder).filePath(kMainImageFile));
}

void MainWindow::openChild(QDialog *child, bool reloadAfter)
{
    m_ctx.serial.link().cancelPending();
    m_child = child;
    child->setAttribute(Qt::WA_DeleteOnClose);
    connect(child, &QDialog::finished, this, [this, reloadAfter] {
        m_child = nullptr;
        if (reloadAfter)
            reloadIds();
    });
    child->open();
}

} // namespace deskmimic
