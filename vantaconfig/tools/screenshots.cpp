// Pictures of the Vantaconfig window for the documentation, the channel tab
// of each model family: vantaconfig_screenshots <output folder>. Run it
// under a real (or virtual) display.
#include "fakeeditordialogs.h"
#include "mainwindow.h"
#include "radiogroup.h"

#include "suite/files.h"

#include "screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vantaconfig_screenshots <output folder>\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir dir;
    suite::DiskFiles files;
    FakeEditorDialogs dialogs;   // no dialog is answered
    MainWindow w(dir.path(), files, dialogs);
    w.show();
    w.startUp({"3", dir.filePath("tabpar3.txt"), "/i"});
    auto *tabs = w.findChild<QTabWidget *>("pgcParametros");
    auto *model = w.findChild<QComboBox *>("cmbModelo");
    bool ok = suitetest::saveScreenshot(w, out + "/identity.png");
    tabs->setCurrentIndex(2);
    struct Shot {
        int model;
        const char *name;
    } shots[] = {{1, "barras"}, {6, "prox"}, {9, "bio"}, {13, "lumo"}};
    for (const auto &s : shots) {
        model->setCurrentIndex(s.model);
        if (s.model == 1)
            w.findChild<RadioGroup *>("rgEstadoB1")->button(1)->click();
        if (s.model == 9)
            w.findChild<RadioGroup *>("rgEstadoI3")->button(1)->click();
        if (s.model == 13) {
            w.findChild<RadioGroup *>("rgTipoLeitorL1")->button(2)->click();
            w.findChild<RadioGroup *>("rgSentidoL1")->button(2)->click();
        }
        ok &= suitetest::saveScreenshot(w, out + "/channels-" + s.name + ".png");
    }
    tabs->setCurrentIndex(3);
    ok &= suitetest::saveScreenshot(w, out + "/memory.png");
    return ok ? 0 : 1;
}
