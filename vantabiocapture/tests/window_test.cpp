// The window offscreen with fake readers: names, captions, the menus, the ID
// field, Enter, and a capture through the button.
#include "fakes.h"
#include "imagepanel.h"
#include "mainwindow.h"
#include "qtfakes.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

using namespace vbctest;

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

struct Rig {
    FakeDialogs dialogs;
    suite::MemoryFiles files;
    FixedClock clock;
    FakeKelvane *kelvane = nullptr;   // owned by the window
    FakeSuprema *suprema = nullptr;
    std::unique_ptr<MainWindow> window;

    explicit Rig(std::vector<std::string> args, bool readers = true)
    {
        ReaderSource source;
        if (readers) {
            source.kelvane = [this](ReaderWindow *) {
                auto k = std::make_unique<FakeKelvane>();
                kelvane = k.get();
                return k;
            };
            source.suprema = [this](ReaderWindow *, std::function<vbc::PanelRect()>) {
                auto s = std::make_unique<FakeSuprema>();
                suprema = s.get();
                return s;
            };
        }
        window = std::make_unique<MainWindow>(vbc::parseArguments(args, "/prog"), dialogs, files, clock, source);
        window->show();
    }
    template <typename T>
    T *find(const char *name)
    {
        return window->findChild<T *>(name);
    }
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void namesCaptionsAndMenus()
    {
        Rig r({"/d"});
        MainWindow &w = *r.window;
        QCOMPARE(w.objectName(), QString("frmPrincipal"));
        QCOMPARE(w.windowTitle(), QString("Vantabiocapture 2.4.0.9"));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(r.find<QLabel>("lblImagem")->text(), u("Imagem da impressão digital:"));
        QVERIFY(r.find<ImagePanel>("pnlImagem"));
        QCOMPARE(r.find<QLabel>("lblId")->text(), u("Número identificador (ID):"));
        QCOMPARE(r.find<QLineEdit>("medtId")->toolTip(),
                 u("Deve conter um valor na faixa de 0 a 9999999999 utilizado para identificar o usuário."));
        auto *button = r.find<QPushButton>("btnCapturar");
        QCOMPARE(button->text(), u("&Capturar impressão digital"));
        QCOMPARE(button->toolTip(), u("Captura duas digitais do usuário e cria um arquivo de registro a ser "
                                      "posteriormente enviado para o coletor Vanta-Q."));
        QVERIFY(r.find<QStatusBar>("stbStatus"));

        QCOMPARE(r.find<QMenu>("mnuArquivo")->title(), QString("&Arquivo"));
        QList<QAction *> file = r.find<QMenu>("mnuArquivo")->actions();
        QCOMPARE(file.size(), 3);
        QCOMPARE(file[0]->text(), QString("&Capturar"));
        QVERIFY(file[1]->isSeparator());
        QCOMPARE(file[2]->text(), QString("&Sair"));
        QCOMPARE(r.find<QMenu>("mnuExportacao")->title(), u("&Exportação"));
        QStringList targets;
        for (QAction *a : r.find<QMenu>("mnuExportacao")->actions())
            targets << a->text() + (a->isChecked() ? " *" : "");
        QCOMPARE(targets, QStringList({"p/ Vexa10/Vexa&30xx (Kelvane)", "p/ Vexa01/Vexa&20xx (Kelvane) *",
                                       "p/ SFM3xxx (Suprema)"}));
        QVERIFY(r.dialogs.shown.empty());
    }

    void targetChoiceChecksOneItemAndSetsStatusAndMask()
    {
        Rig r({"/d"});
        auto *id = r.find<QLineEdit>("medtId");
        auto *status = r.find<QLabel>("pnlStatus");
        QCOMPARE(status->text(), u("Exportar p/ Vexa01/Vexa20xx..."));
        QCOMPARE(id->maxLength(), 10);
        id->setFocus();
        QTest::keyClicks(id, "12a34b5678901");
        QCOMPARE(id->text(), QString("1234567890"));  // digits only, ten positions

        r.find<QAction>("mniVexa10")->trigger();
        QCOMPARE(id->text(), QString());
        QCOMPARE(id->maxLength(), 9);
        QCOMPARE(status->text(), u("Exportar p/ Vexa10/Vexa30xx..."));
        QVERIFY(r.find<QAction>("mniVexa10")->isChecked());
        QVERIFY(!r.find<QAction>("mniVexa01")->isChecked());
        QTest::keyClicks(id, "1234567890");
        QCOMPARE(id->text(), QString("123456789"));

        r.find<QAction>("mniSuprema")->trigger();
        QCOMPARE(status->text(), u("Exportar p/ SFM3xxx-Suprema..."));
        QVERIFY(r.find<QAction>("mniSuprema")->isChecked());
        QVERIFY(!r.find<QAction>("mniVexa10")->isChecked());
        QCOMPARE(r.suprema->calls, std::vector<std::string>{"SF_Initialize"});
    }

    void idArgumentLocksTheFieldOrShowsTheBox()
    {
        Rig ok({"/d", "12345"});
        QCOMPARE(ok.find<QLineEdit>("medtId")->text(), QString("12345"));
        QVERIFY(!ok.find<QLineEdit>("medtId")->isEnabled());

        Rig bad({"/d", "12a"});
        QCOMPARE(bad.dialogs.shown.size(), std::size_t(1));
        QCOMPARE(bad.dialogs.shown[0].box, vbc::Box::Error);
        QCOMPARE(bad.dialogs.shown[0].caption, QString("Vantabiocapture"));
        QCOMPARE(bad.dialogs.shown[0].text,
                 u("O ID informado para a digital não é válido. Digite um valor na faixa de 0 a 9999999999."));
        QVERIFY(bad.find<QLineEdit>("medtId")->isEnabled());
    }

    void enterInTheFieldCaptures()
    {
        Rig r({"/d"});
        auto *id = r.find<QLineEdit>("medtId");
        r.find<QPushButton>("btnCapturar")->setFocus();
        QTest::keyClick(id, Qt::Key_Return);
        QCOMPARE(r.dialogs.texts(),
                 QStringList{u("Não existe ID para a digital. Digite um valor na faixa de 0 a 9999999999.")});
        QTRY_VERIFY(id->hasFocus() || QApplication::focusWidget() == id);

        r.kelvane->captures.push_back({0, {pattern(404, 1)}});
        r.kelvane->captures.push_back({0, {pattern(404, 2)}});
        QTest::keyClicks(id, "77");
        QTest::keyClick(id, Qt::Key_Return);
        QCOMPARE(r.dialogs.texts().mid(1),
                 QStringList({u("Primeira digital capturada com sucesso..."),
                              u("Segunda digital capturada com sucesso...\rArquivo de registro já criado.")}));
        QVERIFY(r.files.files.count("/d/77.rec"));
    }

    void captureMenuItemAndSupremaQualityInTheStatusBar()
    {
        Rig r({"/d", "5"});
        r.find<QAction>("mniSuprema")->trigger();
        r.find<QAction>("mniCapturar")->trigger();
        QCOMPARE(r.find<QLabel>("pnlStatus")->text(), u("Qualidade da digital: 73%"));
        QCOMPARE(r.window->session().supremaCount(), 1);
        for (int i = 1; i < 10; ++i)
            r.find<QPushButton>("btnCapturar")->click();
        QVERIFY(r.dialogs.shown.empty());
        r.find<QPushButton>("btnCapturar")->click();
        QCOMPARE(r.dialogs.shown.size(), std::size_t(1));
        QCOMPARE(r.dialogs.shown[0].text, u("Limite de Digitais Atingido!"));
        QCOMPARE(r.dialogs.shown[0].caption, QString("VantaBioCapture"));
    }

    void withoutReadersTheWindowStillOpens()
    {
        Rig r({"/d", "5"}, false);
        QVERIFY(r.window->isVisible());
        r.find<QPushButton>("btnCapturar")->click();
        QCOMPARE(r.dialogs.texts(), QStringList{u("Falha ao capturar digital...")});
        r.find<QAction>("mniSuprema")->trigger();
        QCOMPARE(r.dialogs.texts().last(), u("Falha na inicialização do leitor..."));
        QCOMPARE(r.files.writes, 0);
    }

    void panelShowsWhatTheReaderDraws()
    {
        Rig r({"/d"});
        auto *panel = r.find<ImagePanel>("pnlImagem");
        std::vector<unsigned char> grey(352 * 288, 128);
        ReaderWindow *w = panel->readerWindow();
        w->show(w->context, grey.data(), 352, 288);
        QCOMPARE(panel->framesShown(), 1);
        QCOMPARE(panel->image().size(), QSize(352, 288));
        w->show(w->context, nullptr, 352, 288);
        w->show(w->context, grey.data(), -1, 288);
        QCOMPARE(panel->framesShown(), 1);
    }

    void sairClosesTheWindow()
    {
        Rig r({"/d"});
        r.find<QAction>("mniSair")->trigger();
        QVERIFY(!r.window->isVisible());
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
