// Deskmimic: the PC host of a Sensa fingerprint module.
#include "dialogs.h"
#include "instancelock.h"
#include "mainwindow.h"
#include "seriallink.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    WidgetDialogs dialogs;

    deskmimic::InstanceLock lock(deskmimic::kMainTitle);
    switch (lock.acquire()) {
    case deskmimic::InstanceLock::Result::Acquired:
        break;
    case deskmimic::InstanceLock::Result::AlreadyRunning:
        std::fputs("Program is already running\n", stderr);
        dialogs.message(nullptr, deskmimic::kMainTitle, "Program is already running");
        return 1;
    case deskmimic::InstanceLock::Result::CannotCreate:
        std::fputs("Cannot make Mutex\n", stderr);
        dialogs.message(nullptr, deskmimic::kMainTitle, "Cannot make Mutex");
        return 1;
    }

    deskmimic::SerialLink serial;
    deskmimic::MainWindow window(serial, dialogs, QDir::currentPath(), QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
