// Vantacomm: one collector operation per run, described on the command line.
// The outcome is in "info.txt" and the operation's files, on one line of
// standard output, and in the exit status: 0 "OK", 1 "ERRO", 2 a command line
// that cannot be run.
#include "mainwindow.h"
#include "runcontroller.h"

#include "suite/qt/translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

class MessageBoxPrompter final : public Prompter {
public:
    bool askYesNo(QWidget *parent, const vantacomm::Question &q) override
    {
        QMessageBox box(q.warning ? QMessageBox::Warning : QMessageBox::Information,
                        QString::fromStdString(q.caption), QString::fromStdString(q.text).replace('\r', '\n'),
                        QMessageBox::Yes | QMessageBox::No, parent);
        return box.exec() == QMessageBox::Yes;
    }
};

bool silent(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcasecmp(argv[i], "/ns") == 0)
            return true;
    return false;
}

QStringList arguments(const QCoreApplication &app)
{
    QStringList args = app.arguments();
    args.removeFirst();
    return args;
}

// The caller's view of the run: the outcome line and the exit status.
int report(const RunController &controller)
{
    std::string line = controller.session().outcomeLine() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return controller.session().exitStatus();
}

} // namespace

int main(int argc, char **argv)
{
    if (silent(argc, argv)) {
        // Nothing is shown: no window system is needed at all, and the plain
        // event dispatcher wakes with fewer system calls per reply than the
        // GLib one (collections run one request per record).
        if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
            qputenv("QT_NO_GLIB", "1");
        QCoreApplication app(argc, argv);
        suite::installTranslations(app);
        RunController controller(arguments(app), QCoreApplication::applicationDirPath());
        QObject::connect(&controller, &RunController::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        controller.begin();
        app.exec();
        return report(controller);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vantacomm");
    suite::installTranslations(app);
    QApplication::setQuitOnLastWindowClosed(false);
    RunController controller(arguments(app), QCoreApplication::applicationDirPath());
    MessageBoxPrompter prompter;
    MainWindow window(controller, prompter);
    QObject::connect(&controller, &RunController::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    controller.begin();
    window.showMinimized();
    app.exec();
    return report(controller);
}
