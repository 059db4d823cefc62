#include "dialogs.h"

#include <QMessageBox>

QString boxCaption(vbc::Box box)
{
    return box == vbc::Box::Plain ? QStringLiteral("VantaBioCapture") : QStringLiteral("Vantabiocapture");
}

void WidgetDialogs::message(QWidget *parent, vbc::Box box, const QString &text)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (box == vbc::Box::Error)
        icon = QMessageBox::Critical;
    else if (box == vbc::Box::Information)
        icon = QMessageBox::Information;
    QMessageBox m(icon, boxCaption(box), QString(text).replace('\r', '\n'), QMessageBox::Ok, parent);
    m.exec();
}
