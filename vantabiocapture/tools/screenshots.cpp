// A picture of the main window for the documentation:
//   vantabiocapture_screenshots <output folder> [finger.pgm]
// Run it under a real (or virtual) display so that the fonts and style are
// the ones people see.
#include "dialogs.h"
#include "imagepanel.h"
#include "mainwindow.h"

#include "screenshot.h"
#include "suite/files.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>

#include <cstdio>

namespace {

class NoonClock final : public vbc::LocalClock {
public:
    vbc::LocalTime now() override { return {2026, 12, 13, 12, 0, 0}; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("VantaBioCapture");
    if (argc < 2) {
        std::fprintf(stderr, "usage: vantabiocapture_screenshots <output folder> [finger.pgm]\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    suite::MemoryFiles files;
    WidgetDialogs dialogs;
    NoonClock clock;
    MainWindow window(vbc::parseArguments({"/home/operador/Quorix2/Digitais"}, "/home/operador/Quorix2"), dialogs,
                      files, clock, ReaderSource{});
    window.show();
    window.findChild<QLineEdit *>("medtId")->setText("12345");
    if (argc > 2) {
        QImage finger(QString::fromLocal8Bit(argv[2]));
        finger = finger.convertToFormat(QImage::Format_Grayscale8);
        if (!finger.isNull()) {
            QImage packed(finger.width(), finger.height(), QImage::Format_Grayscale8);
            for (int y = 0; y < finger.height(); ++y)
                std::copy_n(finger.constScanLine(y), finger.width(), packed.scanLine(y));
            window.panel()->showImage(packed.constBits(), packed.width(), packed.height());
        }
    }
    return suitetest::saveScreenshot(window, out + "/main-window.png") ? 0 : 1;
}
