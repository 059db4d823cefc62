// The questions and file choices the tool puts to the user, behind one small
// interface so that tests answer them without a person.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

struct FileRequest {
    QString title;
    QString filter;        // "Binary files(*.bin)|*.bin|All files|*.*|"
    QString defaultName;   // "*.BIN", or a file name
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A Yes/No box with caption "Corvex": true for Yes.
    virtual bool ask(QWidget *parent, QMessageBox::Icon icon, const QString &text) = 0;
    // The chosen path, or an empty text when cancelled.
    virtual QString openFile(QWidget *parent, const FileRequest &request) = 0;
    virtual QString saveFile(QWidget *parent, const FileRequest &request) = 0;
};

// The real boxes and dialogs.
class WidgetDialogs final : public Dialogs {
public:
    bool ask(QWidget *parent, QMessageBox::Icon icon, const QString &text) override;
    QString openFile(QWidget *parent, const FileRequest &request) override;
    QString saveFile(QWidget *parent, const FileRequest &request) override;
};

// "Desc(*.bin)|*.bin|All files|*.*|" as a file dialog's name filter.
QString qtFilter(const QString &filter);
