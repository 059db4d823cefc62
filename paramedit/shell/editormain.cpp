#include "editormain.h"

#include "editordialogs.h"
#include "editorwindow.h"
#include "silentrun.h"

#include "suite/qt/translations.h"

#include <QApplication>

#include <strings.h>

int runEditor(int argc, char **argv, const EditorProgram &program)
{
    for (int i = 1; i < argc; ++i)
        if (strcasecmp(argv[i], "/ns") == 0) {
            QCoreApplication app(argc, argv);
            suite::installTranslations(app);
            QStringList args = app.arguments();
            args.removeFirst();
            return runSilent(program.editor, args, QCoreApplication::applicationDirPath());
        }
    QApplication app(argc, argv);
    suite::installTranslations(app);
    QApplication::setApplicationName(program.name);
    QStringList args = app.arguments();
    args.removeFirst();
    suite::DiskFiles files(program.wording);
    WidgetEditorDialogs dialogs;
    std::unique_ptr<EditorWindow> window = program.makeWindow(QCoreApplication::applicationDirPath(), files, dialogs);
    window->show();
    if (!window->startUp(args))
        return 0;
    return app.exec();
}
