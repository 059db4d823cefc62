// Quorix2: the operator's front end for the collectors. Its files (the
// collectors' settings, "quorix.ini", the folders "Tabelas", "Coletas" and
// "Digitais") live in the program's folder.
#include "dialogs.h"
#include "launcher.h"
#include "mainwindow.h"

#include "suite/files.h"
#include "suite/qt/translations.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorix2");
    suite::installTranslations(app);
    const QString folder = QCoreApplication::applicationDirPath();
    suite::DiskFiles files(suite::DiskFiles::Wording::Portuguese);
    WidgetDialogs dialogs;
    ProcessLauncher launcher(folder);
    MainWindow window(folder, files, dialogs, launcher);
    window.show();
    return app.exec();
}
