// Vantabiocapture: captures two fingerprints of one person and writes the
// registration file "<ID>.rec" for a collector's fingerprint module.
//   vantabiocapture [folder [ID]]
// The reader back ends are shared libraries found at start (see README.md);
// the program opens without them and says so when a capture needs one.
#include "dialogs.h"
#include "mainwindow.h"

#include "suite/files.h"
#include "suite/qt/translations.h"

#include <QApplication>

#include <cstdio>
#include <ctime>

namespace {

class SystemClock final : public vbc::LocalClock {
public:
    vbc::LocalTime now() override
    {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&t, &tm);
        return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
};

void report(const char *which, const std::string &failure)
{
    if (!failure.empty())
        std::fprintf(stderr, "vantabiocapture: no %s reader back end: %s\n", which, failure.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("VantaBioCapture");
    suite::installTranslations(app);
    const std::string folder = QCoreApplication::applicationDirPath().toStdString();

    std::vector<std::string> args;
    const QStringList given = QCoreApplication::arguments();
    for (qsizetype i = 1; i < given.size(); ++i)
        args.push_back(given[i].toStdString());

    ReaderSource readers;
    readers.kelvane = [&](ReaderWindow *window) {
        std::string failure;
        auto r = vbc::loadKelvaneReader(folder, window, &failure);
        report("Kelvane", failure);
        return r;
    };
    readers.suprema = [&](ReaderWindow *window, std::function<vbc::PanelRect()> panel) {
        std::string failure;
        auto r = vbc::loadSupremaReader(folder, window, std::move(panel), &failure);
        report("Suprema", failure);
        return r;
    };

    suite::DiskFiles files(suite::DiskFiles::Wording::Portuguese);
    WidgetDialogs dialogs;
    SystemClock clock;
    MainWindow window(vbc::parseArguments(args, folder), dialogs, files, clock, readers);
    window.show();
    return app.exec();
}
