#include "dialogs.h"

#include <QFileDialog>
#include <QStringList>

QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QString pattern = parts[i + 1];
        pattern.replace(';', ' ');
        out << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + pattern + ")");
    }
    return out.join(";;");
}

bool WidgetDialogs::ask(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, "Corvex", text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName("CQuestionBox");
    return box.exec() == QMessageBox::Yes;
}

QString WidgetDialogs::openFile(QWidget *parent, const FileRequest &request)
{
    const QString start = request.defaultName.startsWith('*') ? QString() : request.defaultName;
    return QFileDialog::getOpenFileName(parent, request.title, start, qtFilter(request.filter));
}

QString WidgetDialogs::saveFile(QWidget *parent, const FileRequest &request)
{
    const QString start = request.defaultName.startsWith('*') ? QString() : request.defaultName;
    return QFileDialog::getSaveFileName(parent, request.title, start, qtFilter(request.filter));
}
