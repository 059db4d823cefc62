#include "logdialog.h"

#include "controller.h"
#include "dialogs.h"

#include "corvex/operations/log.h"
#include "suite/fileio.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace corvex;

LogDialog::LogDialog(QWidget *parent, Controller &controller, Dialogs &dialogs)
    : QDialog(parent), m_controller(controller), m_dialogs(dialogs)
{
    setObjectName("CLogDataDlg");
    setWindowTitle("Log Data");
    auto *group = new QGroupBox("Log Type", this);
    auto *grid = new QGridLayout(group);
    const char *names[5] = {"optNthPrevious", "optOldestUnread", "optLastWritten", "optAllLog", "optUnreadToLast"};
    const char *captions[5] = {"Nth previous log", "Oldest unread log", "Last written log", "All log",
                               "From oldest unread to last"};
    for (int i = 0; i < 5; ++i) {
        m_types[i] = new QRadioButton(captions[i], group);
        m_types[i]->setObjectName(names[i]);
        grid->addWidget(m_types[i], i, 0);
    }
    m_types[0]->setChecked(true);
    m_n = new QLineEdit("0", group);
    m_n->setObjectName("edtN");
    m_n->setMaximumWidth(80);
    grid->addWidget(new QLabel("N:", group), 0, 1);
    grid->addWidget(m_n, 0, 2);
    connect(m_n, &QLineEdit::textChanged, this, &LogDialog::updateRead);

    m_read = new QPushButton("READ && SAVE LOG DATA", this);
    m_read->setObjectName("btnReadLog");
    auto *del = new QPushButton("DELETE ALL LOG DATA", this);
    del->setObjectName("btnDeleteAllLog");
    auto *cancel = new QPushButton("CANCEL", this);
    cancel->setObjectName("btnCancel");
    auto *close = new QPushButton("CLOSE", this);
    close->setObjectName("btnClose");
    for (QRadioButton *t : m_types)
        connect(t, &QRadioButton::toggled, this, &LogDialog::updateRead);
    connect(m_read, &QPushButton::clicked, this, &LogDialog::read);
    connect(del, &QPushButton::clicked, this, &LogDialog::deleteAll);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_controller.session().act<LogFamily>(m_controller.now(), [](LogFamily &l, Context &c) { l.cancel(c); });
        m_controller.afterEvent();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_read);
    layout->addWidget(group);
    for (QPushButton *b : {del, cancel, close})
        layout->addWidget(b);

    m_seen = m_controller.session().family<LogFamily>()->ready();
    connect(&m_controller, &Controller::changed, this, &LogDialog::logArrived);
    updateRead();
}

int LogDialog::type() const
{
    for (int i = 0; i < 5; ++i)
        if (m_types[i]->isChecked())
            return i;
    return 0;
}

void LogDialog::updateRead()
{
    const bool nth = type() == LogFamily::NthPrevious;
    m_n->setEnabled(nth);
    bool ok = false;
    const int n = m_n->text().toInt(&ok);
    const Model *model = m_controller.session().view().model;
    const int max = model && model->vexa01() ? 8191 : 2047;
    m_read->setEnabled(!nth || (ok && n >= 0 && n <= max));
}

void LogDialog::read()
{
    const int n = m_n->text().toInt();
    const int t = type();
    m_controller.session().act<LogFamily>(m_controller.now(), [&](LogFamily &l, Context &c) { l.read(c, t, n); });
    m_controller.afterEvent();
}

void LogDialog::deleteAll()
{
    if (!m_dialogs.ask(this, QMessageBox::Warning, "Are you sure to delete all log data?"))
        return;
    m_controller.session().act<LogFamily>(m_controller.now(), [](LogFamily &l, Context &c) { l.deleteAll(c); });
    m_controller.afterEvent();
}

void LogDialog::logArrived()
{
    const LogFamily *log = m_controller.session().family<LogFamily>();
    if (log->ready() == m_seen || m_asking)
        return;
    m_seen = log->ready();
    m_asking = true;
    // Asked from the event loop, not from inside the reply's handling.
    QTimer::singleShot(0, this, [this] {
        hide();
        Session &session = m_controller.session();
        const bool save = m_dialogs.ask(this, QMessageBox::Question, "Save the log data as file?");
        QString path;
        if (save)
            path = m_dialogs.saveFile(this, {"Save As", "LOG files(*.log)|*.log|All files|*.*|", "*.LOG"});
        session.act<LogFamily>(m_controller.now(), [&](LogFamily &l, Context &c) {
            if (path.isEmpty()) {
                l.discarded();
                return;
            }
            std::string error;
            if (suite::writeFileAtomic(path.toLocal8Bit().toStdString(), l.fileText(), &error))
                l.saved(c);
            else
                l.saveFailed(c, error);
        });
        m_controller.afterEvent();
        m_asking = false;
        show();
    });
}
