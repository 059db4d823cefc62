// Message boxes and file dialogs of the editors go through here, so that
// tests answer them without a person.
#pragma once

#include "paramedit/editorfiles.h"

#include <QString>

class QWidget;

struct FileRequest {
    QString title;    // "Abrir arquivo", "Salvar arquivo"
    QString folder;   // where the dialog starts
    QString name;     // the file name offered
    QString filter;   // "Desc (*.txt)|*.txt" pairs
    QString defaultSuffix;
};

class EditorDialogs {
public:
    virtual ~EditorDialogs() = default;
    // Caption "Vantaconfig"; "\r" separates the lines of the text.
    virtual void message(QWidget *parent, paramedit::Icon icon, const QString &text) = 0;
    // The chosen path, or an empty text when cancelled.
    virtual QString openFile(QWidget *parent, const FileRequest &request) = 0;
    virtual QString saveFile(QWidget *parent, const FileRequest &request) = 0;
    // A Yes/No question with the information icon; true for Yes. Only the
    // on-line editor asks; without an answer it is No.
    virtual bool ask(QWidget *parent, const QString &caption, const QString &text)
    {
        (void)parent, (void)caption, (void)text;
        return false;
    }
};

class WidgetEditorDialogs final : public EditorDialogs {
public:
    void message(QWidget *parent, paramedit::Icon icon, const QString &text) override;
    QString openFile(QWidget *parent, const FileRequest &request) override;
    QString saveFile(QWidget *parent, const FileRequest &request) override;
    bool ask(QWidget *parent, const QString &caption, const QString &text) override;
};

// "Desc (*.txt)|*.txt|Desc 2 (*.ini)|*.ini" as a file dialog's name filter.
QString qtNameFilter(const QString &filter);
