#include "monitorwindow.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

MonitorWindow::MonitorWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_memo(new QPlainTextEdit(this))
{
    setObjectName("frmMonitor");
    setWindowTitle(QString::fromUtf8("Monitor de mensagens do protocolo"));
    resize(600, 200);
    m_memo->setObjectName("Memo1");
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFont(QFont("Monospace"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void MonitorWindow::append(const QString &line)
{
    m_memo->appendPlainText(line);
}

QStringList MonitorWindow::lines() const
{
    QString text = m_memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
}
