// The information log of the link tab: lines appended at the end; a
// double click clears it.
#pragma once

#include <QPlainTextEdit>

class LogView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogView(QWidget *parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
