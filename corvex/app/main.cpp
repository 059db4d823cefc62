// Corvex: the evaluation tool for Vexa fingerprint modules. Its settings
// ("Corvex.ini") and its COM port links ("dosdevices/com<n>") live in the
// program's folder.
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvex");
    MainWindow window(QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
