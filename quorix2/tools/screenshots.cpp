// Pictures of the main window, the settings window and the card editor, for
// the documentation: quorix2_screenshots <output folder>. Run it under a real
// (or virtual) display so that the fonts and style are the ones people see.
#include "dialogs.h"
#include "mainwindow.h"
#include "settingswindow.h"
#include "tableeditor.h"

#include "quorix2/generators.h"
#include "quorix2/settings.h"
#include "suite/fileio.h"
#include "suite/text.h"

#include "screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include "quorix2/runs.h"
#include "suite/qt/translations.h"

#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>

namespace {

class NoLauncher final : public quorix2::Launcher {
public:
    int start(const std::string &) override { return 33; }
    int startFollowed(const std::string &, Ended) override { return 33; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    suite::installTranslations(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorix2_screenshots <output folder>\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    QDir(dir.path()).mkpath("Tabelas");
    quorix2::CollectorSettings s;
    s.model = "Vanta Q II";
    // Paths as an operator's would read; nothing opens them here.
    const std::string tables = "/home/operador/Quorix2/Tabelas/";
    s.parameterFile = tables + "VQIItabpar1.txt";
    s.functionsFile = tables + "tabfun1.ini";
    s.cardFile = tables + "tabcar1.txt";
    s.scheduleFile = tables + "tabjor1.txt";
    s.messageFile = tables + "tabmen1.txt";
    s.bellFile = tables + "tabtoq1.txt";
    s.collectionFolder = "/home/operador/Quorix2/Coletas";
    s.layout = quorix2::Layout::QuorixTandelII;
    suite::writeFileAtomic(folder + "/Config1.ini", quorix2::serializeSettings(s));
    suite::writeFileAtomic(folder + "/quorix.ini", "[identificacao]\r\n");

    suite::DiskFiles files;
    WidgetDialogs dialogs;
    NoLauncher launcher;
    MainWindow window(dir.path(), files, dialogs, launcher);
    window.show();
    window.findChild<QLabel *>("pnlCodigoretorno")->setText(QString::fromUtf8("Código de retorno: 33"));
    window.findChild<QLabel *>("pnlResultado")
        ->setText(QString::fromStdString(quorix2::outcomeSummary(
            {111, 1, "", 0,
             "OK: Todos os dados disponíveis na memória do coletor foram coletados. 20 registros em "
             "\"/home/operador/Quorix2/Coletas/1312260009011m.txt\".\n"},
            "/home/operador/Quorix2")));
    bool ok = suitetest::saveScreenshot(window, out + "/main-window.png");

    SettingsWindow *settings = window.settingsWindow();
    settings->show();
    ok = suitetest::saveScreenshot(*settings, out + "/settings-window.png") && ok;
    settings->hide();

    TableEditor *cards = window.editor(EditorKind::Cards);
    cards->show();
    auto *panel = cards->findChild<QFrame *>("pnlTop");
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(panel, &click);
    QStringList lines;
    for (const auto &l : quorix2::generateCards(40, false, true, [] { return 1; }))
        lines << QString::fromStdString(l);
    cards->findChild<QPlainTextEdit *>("Memo1")->setPlainText(lines.join('\n'));
    cards->findChild<QSpinBox *>("spnedtQtregistros")->setValue(40);
    cards->findChild<QCheckBox *>("chkbxBatidaviateclado")->setChecked(true);
    ok = suitetest::saveScreenshot(*cards, out + "/card-editor.png") && ok;
    cards->hide();

    // Qt's own dialogs in Portuguese: the save dialog of "Receber parâmetros
    // do coletor" and the question it asks before replacing a file.
    QFileDialog save(&window, "Salvar arquivo", QString::fromStdString(folder + "/Tabelas"), "Texto (*.txt)");
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.selectFile("tabcar1.txt");
    save.resize(640, 400);
    save.show();
    ok = suitetest::saveScreenshot(save, out + "/file-dialog.png") && ok;
    save.hide();
    QMessageBox replace(QMessageBox::Warning, "Salvar arquivo",
                        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                            .arg("Config1.ini"),
                        QMessageBox::Yes | QMessageBox::No, &window);
    replace.show();
    ok = suitetest::saveScreenshot(replace, out + "/replace-question.png") && ok;
    return ok ? 0 : 1;
}
