// Vantaconfig2: edits the parameter file of a Vanta Q II collector, started
// as "vantaconfig2 N file" (with "/i" from the front end, "/ns" to create the
// files with the defaults and show nothing).
#include "editordialogs.h"
#include "mainwindow.h"
#include "silentrun.h"

#include "suite/files.h"
#include "suite/qt/translations.h"

#include <QApplication>

#include <strings.h>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcasecmp(argv[i], "/ns") == 0) {
            QCoreApplication app(argc, argv);
            suite::installTranslations(app);
            QStringList args = app.arguments();
            args.removeFirst();
            return runSilent(paramedit::Editor::QII, args, QCoreApplication::applicationDirPath());
        }
    QApplication app(argc, argv);
    suite::installTranslations(app);
    QApplication::setApplicationName("Vantaconfig2");
    QStringList args = app.arguments();
    args.removeFirst();
    suite::DiskFiles files;
    WidgetEditorDialogs dialogs;
    MainWindow window(QCoreApplication::applicationDirPath(), files, dialogs);
    window.show();
    if (!window.startUp(args))
        return 0;
    return app.exec();
}
