// Pictures of the Vantaconfig2 window for the documentation:
// vantaconfig2_screenshots <output folder>. Run it under a real (or
// virtual) display so that the fonts and style are the ones people see.
#include "fakeeditordialogs.h"
#include "mainwindow.h"
#include "progresswindow.h"
#include "radiogroup.h"

#include "suite/fileio.h"
#include "suite/files.h"

#include "screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vantaconfig2_screenshots <output folder>\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir dir;
    const QString file = dir.filePath("VQIItabpar5.txt");
    suite::writeFileAtomic(file.toStdString(), "5;1;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;5;\r\n");
    suite::writeFileAtomic(dir.filePath("tabfun5.ini").toStdString(),
                           "[funcoes]\r\n1=Bom dia!\r\n2=Boa tarde!\r\n3=Almoco\r\n");
    suite::DiskFiles files;
    FakeEditorDialogs dialogs;   // no dialog is answered
    MainWindow w(dir.path(), files, dialogs);
    w.show();
    w.startUp({"5", file, "/i"});
    auto *tabs = w.findChild<QTabWidget *>("pgcParametros");
    bool ok = suitetest::saveScreenshot(w, out + "/identity.png");
    tabs->setCurrentIndex(1);
    ok &= suitetest::saveScreenshot(w, out + "/link.png");
    tabs->setCurrentIndex(2);
    w.findChild<RadioGroup *>("rgTipoLeitor1")->button(1)->click();
    w.findChild<RadioGroup *>("rgSentido1")->button(2)->click();
    ok &= suitetest::saveScreenshot(w, out + "/channels.png");
    tabs->setCurrentIndex(3);
    ok &= suitetest::saveScreenshot(w, out + "/memory.png");
    tabs->setCurrentIndex(6);
    ok &= suitetest::saveScreenshot(w, out + "/functions.png");

    // The progress window of an exchange: running, then each outcome.
    using vantaconfig2::Progress;
    ProgressWindow progress;
    Progress p;
    p.shown = true;
    p.maximum = 40;
    p.value = 23;
    progress.show(p);
    ok &= suitetest::saveScreenshot(progress, out + "/progress.png");
    p.value = p.maximum;
    p.outcome = Progress::Outcome::Success;
    p.successText = "Leitura de parâmetros realizada com sucesso!";
    p.closeShown = true;
    progress.show(p);
    ok &= suitetest::saveScreenshot(progress, out + "/progress-success.png");
    p.value = 0;
    p.outcome = Progress::Outcome::Error;
    p.successText.clear();
    p.errorText = "Erro na leitura dos parâmetros do canal 1";
    progress.show(p);
    ok &= suitetest::saveScreenshot(progress, out + "/progress-error.png");
    return ok ? 0 : 1;
}
