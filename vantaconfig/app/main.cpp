// Vantaconfig: edits the 65-field parameter file of an earlier Vanta
// collector, started as "vantaconfig N file" (with "/i" from the front end,
// "/ns" to create the files with the defaults and show nothing).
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
            QStringList args = app.arguments();
            args.removeFirst();
            return runSilent(paramedit::Editor::QI, args, QCoreApplication::applicationDirPath());
        }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vantaconfig");
    suite::installTranslations(app);
    QStringList args = app.arguments();
    args.removeFirst();
    suite::DiskFiles files(suite::DiskFiles::Wording::Portuguese);
    WidgetEditorDialogs dialogs;
    MainWindow window(QCoreApplication::applicationDirPath(), files, dialogs);
    window.show();
    if (!window.startUp(args))
        return 0;
    return app.exec();
}
