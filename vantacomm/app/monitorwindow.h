// frmMonitor: every line sent and received, as "[n]>text" and "[n]<text".
#pragma once

#include <QWidget>

class QPlainTextEdit;

class MonitorWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MonitorWindow(QWidget *parent = nullptr);
    void append(const QString &line);
    QStringList lines() const;

private:
    QPlainTextEdit *m_memo;
};
