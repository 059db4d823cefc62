// Pictures of the main window and the Manage window for the documentation:
// deskmimic_screenshots <output folder> <fingerprint folder>. Run it under a
// real (or virtual) display so that the fonts and style are the ones people
// see. The pictures hold images of the fingerprint folder's files
// <n>_1.pgm .. as the module would send them.
#include "appcontext.h"
#include "deskmimic/imagefile.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "picture.h"
#include "suite/fileio.h"
#include "suite/pgm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace deskmimic;

namespace {

struct SilentDialogs final : Dialogs {
    void message(QWidget *, const QString &, const QString &) override {}
    QString openFile(QWidget *, const QString &) override { return {}; }
};

bool save(QWidget &w, const QString &path)
{
    QApplication::processEvents();
    bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// A fingerprint file as the module's small image (2 x 2 averages), inverted
// as the sensor delivers ridges bright.
std::optional<ModuleImage> smallImage(const std::string &path)
{
    auto bytes = suite::readFile(path);
    if (!bytes)
        return std::nullopt;
    auto pgm = suite::parsePgm(*bytes);
    if (!pgm)
        return std::nullopt;
    suite::GreyImage full = suite::fitCentred(*pgm, 352, 288);
    ModuleImage img;
    img.small = true;
    img.width = 176;
    img.height = 144;
    img.pixels.resize(176 * 144);
    for (int r = 0; r < 144; ++r)
        for (int c = 0; c < 176; ++c) {
            int sum = 0;
            for (int dr = 0; dr < 2; ++dr)
                for (int dc = 0; dc < 2; ++dc)
                    sum += full.pixels[(2 * r + dr) * 352 + 2 * c + dc];
            img.pixels[r * 176 + c] = static_cast<std::uint8_t>(255 - sum / 4);
        }
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: deskmimic_screenshots <output folder> <fingerprint folder>\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const std::string prints = argv[2];
    QTemporaryDir work;
    QDir(work.path()).mkpath(".");
    suite::writeFileAtomic(work.filePath("user.dat").toStdString(), "*0001\n*0002\n*0103\n");

    SilentDialogs dialogs;
    SerialLink serial;
    MainWindow main(serial, dialogs, work.path(), work.path());
    main.show();
    main.findChild<QComboBox *>("USER ID")->setEditText("0002");
    main.findChild<QLineEdit *>("status")->setText("Identify S : 0002 (U)");
    int failures = 0;
    if (auto img = smallImage(prints + "/102_1.pgm")) {
        writeImageFile(work.path().toStdString(), kMainImageFile, *img);
        main.findChild<Picture *>("picture")->showFile(work.filePath(kMainImageFile));
    } else {
        ++failures;
    }
    failures += !save(main, out + "/main-window.png");

    QMetaObject::invokeMethod(main.findChild<QObject *>("Manage"), "click");
    QDialog *manage = main.openWindow();
    if (!manage)
        return 1;
    manage->findChild<QComboBox *>("USER ID")->setEditText("0103");
    for (int i = 0; i < 3; ++i) {
        auto img = smallImage(prints + "/103_" + std::to_string(i + 1) + ".pgm");
        if (!img) {
            ++failures;
            continue;
        }
        const std::string name = captureImageFile(i);
        writeImageFile(work.path().toStdString(), name, reframeSmall(*img));
        manage->findChild<Picture *>(QString("< Fingerprint Capture %1 >").arg(i + 1))
            ->showFile(work.filePath(QString::fromStdString(name)));
    }
    manage->findChild<QLineEdit *>("status")->setText("Register Success");
    failures += !save(*manage, out + "/manage-window.png");
    manage->close();
    return failures == 0 ? 0 : 1;
}
