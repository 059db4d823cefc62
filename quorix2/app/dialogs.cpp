#include "dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(quorix2::Icon icon)
{
    switch (icon) {
    case quorix2::Icon::Warning: return QMessageBox::Warning;
    case quorix2::Icon::Error: return QMessageBox::Critical;
    case quorix2::Icon::Information: break;
    }
    return QMessageBox::Information;
}

QString shown(QString text)
{
    return text.replace('\r', '\n');
}

QFileDialog *fileDialog(QWidget *parent, const FileRequest &r, QFileDialog::AcceptMode mode)
{
    auto *d = new QFileDialog(parent, r.title, r.folder, qtFilter(r.filter));
    d->setAcceptMode(mode);
    d->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!r.name.isEmpty())
        d->selectFile(r.name);
    // A name typed without an extension takes the first filter's.
    QString first = r.filter.section('|', 1, 1);
    if (first.startsWith("*."))
        d->setDefaultSuffix(first.mid(2));
    return d;
}

QString run(QFileDialog *d)
{
    QString chosen;
    if (d->exec() == QDialog::Accepted && !d->selectedFiles().isEmpty())
        chosen = d->selectedFiles().first();
    delete d;
    return chosen;
}

} // namespace

QString qtFilter(const QString &filter)
{
    QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        if (!desc.contains('('))
            desc += " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
        out << desc;
    }
    return out.join(";;");
}

void WidgetDialogs::message(QWidget *parent, quorix2::Icon icon, const QString &text)
{
    QMessageBox box(boxIcon(icon), "Quorix", shown(text), QMessageBox::Ok, parent);
    box.exec();
}

bool WidgetDialogs::ask(QWidget *parent, quorix2::Icon icon, const QString &text)
{
    QMessageBox box(boxIcon(icon), "Quorix", shown(text), QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

QString WidgetDialogs::openFile(QWidget *parent, const FileRequest &request)
{
    return run(fileDialog(parent, request, QFileDialog::AcceptOpen));
}

QString WidgetDialogs::saveFile(QWidget *parent, const FileRequest &request)
{
    return run(fileDialog(parent, request, QFileDialog::AcceptSave));
}

QString WidgetDialogs::chooseFolder(QWidget *parent, const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}
