// Pictures of a run's window and its protocol monitor, for the
// documentation: vantacomm_screenshots <output folder>. A collector is served
// in-process on loopback; run it under a real (or virtual) display so that the
// fonts and style are the ones people see.
#include "collector.h"
#include "mainwindow.h"
#include "monitorwindow.h"
#include "runcontroller.h"

#include "suite/qt/translations.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

class NoPrompter final : public Prompter {
public:
    bool askYesNo(QWidget *, const vantacomm::Question &) override { return true; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    suite::installTranslations(app);
    QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    collectorsim::CollectorData data;
    data.collectorNumber = "5";
    data.firmware = "Vanta Q II 3.07";
    collectorsim::Collector device(data, {});
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [&device, s] {
            QByteArray b = s->readAll();
            for (const auto &e : device.receive(std::string_view(b.constData(), static_cast<std::size_t>(b.size()))))
                s->write(e.bytes.data(), static_cast<qint64>(e.bytes.size()));
        });
    });

    QTemporaryDir folder;
    RunController controller({"/eth", "127.000.000.001", QString::number(server.serverPort()), "/rvf", "1", "5",
                              "verfir.txt", "/s"},
                             folder.path());
    NoPrompter prompter;
    MainWindow window(controller, prompter);
    controller.begin();
    window.show();

    // A collection into a folder that is not there: a long error naming it.
    RunController failing({"/eth", "127.0.0.1", QString::number(server.serverPort()), "/rdd", "1", "5",
                           "/home/operador/Quorix2/Coletas do coletor 5/1312260009011m.txt"},
                          folder.path());
    MainWindow errorWindow(failing, prompter);

    int failures = 0;
    QTimer::singleShot(1500, [&] {
        failures += !suitetest::saveScreenshot(window, out + "/run-window.png");
        window.monitor()->resize(600, 200);
        failures += !suitetest::saveScreenshot(*window.monitor(), out + "/monitor.png");
        window.monitor()->hide();
        failing.begin();
        errorWindow.show();
        QTimer::singleShot(1000, [&] {
            failures += !suitetest::saveScreenshot(errorWindow, out + "/run-window-error.png");
            app.quit();
        });
    });
    app.exec();
    return failures;
}
