// Message boxes and file or folder dialogs go through here, so that tests
// answer them without a person.
#pragma once

#include "quorix2/dispatch.h"

#include <QString>

class QWidget;

struct FileRequest {
    QString title;    // "Abrir arquivo", "Salvar arquivo"
    QString folder;   // where the dialog starts
    QString name;     // the file name offered
    QString filter;   // "Arquivo texto (*.txt)|*.txt" pairs
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Caption "Quorix"; "\r" separates the lines of the text.
    virtual void message(QWidget *parent, quorix2::Icon icon, const QString &text) = 0;
    virtual bool ask(QWidget *parent, quorix2::Icon icon, const QString &text) = 0;
    // The chosen path, or an empty text when cancelled.
    virtual QString openFile(QWidget *parent, const FileRequest &request) = 0;
    virtual QString saveFile(QWidget *parent, const FileRequest &request) = 0;
    virtual QString chooseFolder(QWidget *parent, const QString &title, const QString &start) = 0;
};

// The real boxes and dialogs.
class WidgetDialogs final : public Dialogs {
public:
    void message(QWidget *parent, quorix2::Icon icon, const QString &text) override;
    bool ask(QWidget *parent, quorix2::Icon icon, const QString &text) override;
    QString openFile(QWidget *parent, const FileRequest &request) override;
    QString saveFile(QWidget *parent, const FileRequest &request) override;
    QString chooseFolder(QWidget *parent, const QString &title, const QString &start) override;
};

// "Desc (*.txt)|*.txt|Desc 2 (*.gen)|*.gen" as a file dialog's name filter.
QString qtFilter(const QString &filter);

inline QString qs(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}
inline std::string ss(const QString &text)
{
    return text.toStdString();
}
