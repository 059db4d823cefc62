// The window with the stand-in reader libraries loaded from the build, and
// the substitute sensor playing finger images: one capture for each target,
// the registration file's templates being what the fingerprint library
// extracts from the frames that were accepted.
#include "capture.h"
#include "fakes.h"
#include "imagepanel.h"
#include "mainwindow.h"
#include "process.h"
#include "qtfakes.h"

#include "vantabiocapture/backends.h"
#include "vantabiocapture/library.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

ReaderSource buildReaders()
{
    ReaderSource source;
    source.kelvane = [](ReaderWindow *w) {
        std::string failure;
        auto r = vbc::loadKelvaneReader(SUITE_BIN_DIR, w, &failure);
        if (!r)
            qWarning("Kelvane back end: %s", failure.c_str());
        return r;
    };
    source.suprema = [](ReaderWindow *w, std::function<vbc::PanelRect()> panel) {
        std::string failure;
        auto r = vbc::loadSupremaReader(SUITE_BIN_DIR, w, std::move(panel), &failure);
        if (!r)
            qWarning("Suprema back end: %s", failure.c_str());
        return r;
    };
    return source;
}

standin::Bytes bytesOf(const std::string &s)
{
    return standin::Bytes(s.begin(), s.end());
}

} // namespace

class ReadersEndToEndTest : public QObject {
    Q_OBJECT
private:
    std::string m_dir, m_capture, m_folder;
    suitetest::Child m_sensor;

    std::string captureFile() const { return suitetest::readAll(m_capture + "/CaptureImage.raw"); }

    // Two captures for a Kelvane target: the file's templates against the
    // library's extraction of the two accepted frames.
    void kelvane(const char *item, vbc::Target target, std::size_t size)
    {
        FakeDialogs dialogs;
        suite::DiskFiles files;
        vbctest::FixedClock clock;
        MainWindow window(vbc::parseArguments({m_folder, "12345"}, "/nowhere"), dialogs, files, clock, buildReaders());
        window.show();
        window.findChild<QAction *>(item)->trigger();
        QCOMPARE(window.session().target(), target);

        std::string firstFrame;
        dialogs.onMessage = [&](const QString &text) {
            if (text.startsWith("Primeira"))
                firstFrame = captureFile();
        };
        window.findChild<QPushButton *>("btnCapturar")->click();
        QCOMPARE(dialogs.texts(), QStringList({u("Primeira digital capturada com sucesso..."),
                                               u("Segunda digital capturada com sucesso...\rArquivo de registro já criado.")}));
        const std::string secondFrame = captureFile();
        QCOMPARE(firstFrame.size(), std::size_t(standin::kImageSize));
        QCOMPARE(secondFrame.size(), std::size_t(standin::kImageSize));
        QVERIFY(window.panel()->framesShown() >= 2);  // the live finger was shown

        const std::string file = suitetest::readAll(m_folder + "/12345.rec");
        const std::size_t offset = 1 + vbc::idFieldSize(target) + 16;
        const std::size_t trailer = target == vbc::Target::Vexa01 ? 8 : 0;
        QCOMPARE(file.size(), offset + 2 * size + trailer);
        QCOMPARE(file.substr(0, 7), std::string("\0" "12345\0", 7));

        standin::Bytes f1, f2;
        QVERIFY(standin::extract(bytesOf(firstFrame), f1));
        QVERIFY(standin::extract(bytesOf(secondFrame), f2));
        auto form = [&](const standin::Bytes &f) {
            return size == 404 ? standin::shortTemplate(f) : standin::form400(f);
        };
        QVERIFY(form(f1) == bytesOf(file.substr(offset, size)));
        QVERIFY(form(f2) == bytesOf(file.substr(offset + size, size)));
        QVERIFY(standin::minutiaCount(f1) >= 5);
        if (trailer)
            QCOMPARE(file.substr(file.size() - 8), std::string("\x14\x1a\x0c\x0d\x09\x05\x07\x00", 8));
    }

private slots:
    void initTestCase()
    {
        std::string tmpl = QDir::tempPath().toStdString() + "/biocapture-XXXXXX";
        m_dir = ::mkdtemp(tmpl.data());
        m_capture = m_dir + "/capture";
        m_folder = m_dir + "/Digitais";
        QDir().mkpath(QString::fromStdString(m_capture));
        QDir().mkpath(QString::fromStdString(m_folder));
        ::setenv("PELORIN_RUNTIME_DIR", (m_dir + "/runtime").c_str(), 1);
        ::setenv("PELORIN_CAPTURE_DIR", m_capture.c_str(), 1);
        ::setenv("READER_CAPTURE_TIMEOUT_MS", "60000", 1);
        ::unsetenv("VANTABIOCAPTURE_QUILLBSP");
        ::unsetenv("VANTABIOCAPTURE_SFR300");
        const std::string fingers = std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/";
        m_sensor = suitetest::spawn({std::string(SUITE_BIN_DIR) + "/pelorinsensor", "--runtime-dir", m_dir + "/runtime",
                                     fingers + "101_1.pgm", fingers + "102_1.pgm", fingers + "103_1.pgm"});
        QVERIFY(suitetest::readLineStartingWith(m_sensor, "pelorinsensor: serving ", 20s).has_value());
    }

    void cleanupTestCase()
    {
        suitetest::stop(m_sensor);
        suitetest::removeTree(m_dir);
    }

    void vexa01CaptureWritesTheLibrarysTemplates() { kelvane("mniVexa01", vbc::Target::Vexa01, 404); }
    void vexa10CaptureWritesTheFourHundredByteForm() { kelvane("mniVexa10", vbc::Target::Vexa10, 400); }

    void supremaCaptureEnrolsAndShowsItsQuality()
    {
        FakeDialogs dialogs;
        suite::DiskFiles files;
        vbctest::FixedClock clock;
        MainWindow window(vbc::parseArguments({m_folder, "777"}, "/nowhere"), dialogs, files, clock, buildReaders());
        window.show();
        window.findChild<QAction *>("mniSuprema")->trigger();
        QVERIFY(dialogs.shown.empty());
        QCOMPARE(window.session().idText(), std::string("777"));
        window.findChild<QPushButton *>("btnCapturar")->click();
        QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.texts().join(" | ")));
        QCOMPARE(window.session().supremaCount(), 1);

        const std::string frame = captureFile();
        standin::Bytes feature;
        QVERIFY(standin::extract(bytesOf(frame), feature));
        const auto &held = window.session().supremaTemplate(0);
        QVERIFY(standin::form384(feature) == standin::Bytes(held.begin(), held.end()));
        const int quality = std::min(100, standin::minutiaCount(feature) * 100 / 40);
        QCOMPARE(window.findChild<QLabel *>("pnlStatus")->text(), u("Qualidade da digital: %1%").arg(quality));
        // SF_Draw put the enrolled finger in the panel.
        const QImage &shown = window.panel()->image();
        QCOMPARE(shown.size(), QSize(352, 288));
        QVERIFY(std::string(reinterpret_cast<const char *>(shown.constBits()), frame.size()) == frame);
        QVERIFY(!QFile::exists(QString::fromStdString(m_folder + "/777.rec")));
    }

    void missingBackEndsLeaveTheProgramUsable()
    {
        ::setenv("VANTABIOCAPTURE_QUILLBSP", (m_dir + "/absent/libquillbsp.so").c_str(), 1);
        ::setenv("VANTABIOCAPTURE_SFR300", (std::string(SUITE_BIN_DIR) + "/libquillbsp.so").c_str(), 1);
        std::string failure;
        QVERIFY(!vbc::loadSupremaReader(SUITE_BIN_DIR, nullptr, {}, &failure));
        QVERIFY2(failure.find("no function SF_Initialize") != std::string::npos, failure.c_str());
        {
            FakeDialogs dialogs;
            suite::DiskFiles files;
            vbctest::FixedClock clock;
            MainWindow window(vbc::parseArguments({m_folder, "4242"}, "/nowhere"), dialogs, files, clock,
                              buildReaders());
            window.show();
            window.findChild<QPushButton *>("btnCapturar")->click();
            window.findChild<QAction *>("mniSuprema")->trigger();
            QCOMPARE(dialogs.texts(), QStringList({u("Falha ao capturar digital..."),
                                                   u("Falha na inicialização do leitor...")}));
            QVERIFY(!QFile::exists(QString::fromStdString(m_folder + "/4242.rec")));
        }
        ::unsetenv("VANTABIOCAPTURE_QUILLBSP");
        ::unsetenv("VANTABIOCAPTURE_SFR300");
    }

    void backEndLookupOrder()
    {
        ::unsetenv("VANTABIOCAPTURE_QUILLBSP");
        QCOMPARE(vbc::backendCandidates(vbc::kQuillBsp, "/opt/vanta"),
                 (std::vector<std::string>{"/opt/vanta/libquillbsp.so", "libquillbsp.so"}));
        ::setenv("VANTABIOCAPTURE_QUILLBSP", "/x/QuillBSP.so", 1);
        QCOMPARE(vbc::backendCandidates(vbc::kQuillBsp, "/opt/vanta"), std::vector<std::string>{"/x/QuillBSP.so"});
        ::unsetenv("VANTABIOCAPTURE_QUILLBSP");
    }
};

QTEST_MAIN(ReadersEndToEndTest)
#include "readers_e2e_test.moc"
