#include "editordialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(paramedit::Icon icon)
{
    switch (icon) {
    case paramedit::Icon::Warning: return QMessageBox::Warning;
    case paramedit::Icon::Error: return QMessageBox::Critical;
    case paramedit::Icon::Information: break;
    }
    return QMessageBox::Information;
}

QString run(QWidget *parent, const FileRequest &r, QFileDialog::AcceptMode mode)
{
    QFileDialog d(parent, r.title, r.folder, qtNameFilter(r.filter));
    d.setAcceptMode(mode);
    d.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!r.name.isEmpty())
        d.selectFile(r.name);
    if (!r.defaultSuffix.isEmpty())
        d.setDefaultSuffix(r.defaultSuffix);
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
        return d.selectedFiles().first();
    return {};
}

} // namespace

QString qtNameFilter(const QString &filter)
{
    QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i];
    return out.join(";;");
}

void WidgetEditorDialogs::message(QWidget *parent, paramedit::Icon icon, const QString &text)
{
    QMessageBox box(boxIcon(icon), "Vantaconfig", QString(text).replace('\r', '\n'), QMessageBox::Ok, parent);
    box.exec();
}

QString WidgetEditorDialogs::openFile(QWidget *parent, const FileRequest &request)
{
    return run(parent, request, QFileDialog::AcceptOpen);
}

QString WidgetEditorDialogs::saveFile(QWidget *parent, const FileRequest &request)
{
    return run(parent, request, QFileDialog::AcceptSave);
}

bool WidgetEditorDialogs::ask(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Information, caption, QString(text).replace('\r', '\n'),
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}
