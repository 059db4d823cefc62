// sensasim: a Sensa fingerprint module on a pseudo-terminal, for trying and
// testing Deskmimic without the hardware. It prints "pty <path>" once it
// serves and runs until stopped. The finger on its sensor is the image file
// given with --finger, read at every capture, and a line
// "finger <path>" on standard input puts another finger on the sensor.
#include "finger.h"
#include "sensa.h"
#include "simshell/pacedwriter.h"
#include "simshell/ptyport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace sensasim;

namespace {

// The finger file, read at every capture so that replacing the file
// changes the finger.
struct FingerFile {
    QString path;

    std::optional<Image> get() const
    {
        if (path.isEmpty() || !QFileInfo::exists(path))
            return std::nullopt;
        std::string error;
        auto image = loadFingerImage(path.toStdString(), &error);
        if (!image)
            std::fprintf(stderr, "sensasim: %s: %s\n", qPrintable(path), error.c_str());
        return image;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("sensasim");
    QCommandLineParser p;
    p.setApplicationDescription("Sensa fingerprint module simulator on a pseudo-terminal.");
    p.addHelpOption();
    QCommandLineOption link("link", "Make a symbolic link to the pseudo-terminal (e.g. <folder>/dosdevices/com1).", "path");
    QCommandLineOption finger("finger", "Finger image on the sensor (PGM or 101,376-byte raw); re-read when it changes.", "file");
    QCommandLineOption user("user", "A stored user: ID:FLAG:image[,image,image] (FLAG 0 master, 1 user; repeatable).", "spec");
    QCommandLineOption templateSize("template-size", "Template size of the module: 404, 9052 or 1172.", "bytes", "9052");
    QCommandLineOption level("level", "Matching level 1 to 7.", "n", "3");
    QCommandLineOption pace("pace", "Answer at the pace of the module's line speed.");
    QCommandLineOption strictSpeed("strict-speed", "Ignore requests sent at another speed than the module's.");
    QCommandLineOption ngOption("ng", "Answer a command with an NG code: TTKK:EE (repeatable).", "spec");
    QCommandLineOption silentOption("silent", "Never answer a command: TTKK (repeatable).", "TTKK");
    QCommandLineOption split("split", "Send every reply in three pieces, 2 ms apart.");
    QCommandLineOption badChecksum("bad-checksum", "Send every reply with a wrong checksum.");
    QCommandLineOption doubleStart("double-start", "Send every reply with a second start byte in front.");
    QCommandLineOption noNotice("no-capture-notice", "No \"captured\" reply before a result.");
    QCommandLineOption captureMs("capture-ms", "Time a capture takes.", "ms", "300");
    QCommandLineOption verbose({"v", "verbose"}, "Trace every request on standard error.");
    for (const auto &o : {link, finger, user, templateSize, level, pace, strictSpeed, ngOption, silentOption, split,
                          badChecksum, doubleStart, noNotice, captureMs, verbose})
        p.addOption(o);
    p.process(app);

    Options options;
    options.templateBytes = p.value(templateSize).toInt();
    options.captureNotice = !p.isSet(noNotice);
    options.split = p.isSet(split);
    options.badChecksum = p.isSet(badChecksum);
    options.doubleStart = p.isSet(doubleStart);
    options.captureDelay = p.value(captureMs).toLongLong() * 1000;
    for (const QString &spec : p.values(ngOption)) {
        auto parts = spec.split(':');
        if (parts.size() != 2 || parts[0].size() != 4 || parts[1].size() != 2) {
            std::fprintf(stderr, "sensasim: --ng wants TTKK:EE, not %s\n", qPrintable(spec));
            return 2;
        }
        options.ngCodes[parts[0].toUpper().toStdString()] = parts[1].toStdString();
    }

    for (const QString &code : p.values(silentOption))
        options.silent.push_back(code.toUpper().toStdString());

    FingerFile fingerFile{p.value(finger)};
    SensaModule module(options, [&] { return fingerFile.get(); },
                       [] { return QDateTime::currentSecsSinceEpoch(); });
    if (p.isSet(verbose))
        module.setTrace([](const std::string &t) { std::fprintf(stderr, "sensasim: %s\n", t.c_str()); });
    for (const QString &spec : p.values(user)) {
        auto parts = spec.split(':');
        if (parts.size() != 3 || parts[1].size() != 1) {
            std::fprintf(stderr, "sensasim: --user wants ID:FLAG:image[,image,image], not %s\n", qPrintable(spec));
            return 2;
        }
        std::vector<Image> images;
        for (const QString &file : parts[2].split(',')) {
            std::string error;
            auto img = loadFingerImage(file.toStdString(), &error);
            if (!img) {
                std::fprintf(stderr, "sensasim: %s: %s\n", qPrintable(file), error.c_str());
                return 2;
            }
            images.push_back(std::move(*img));
        }
        std::string error;
        if (!module.addUser(parts[0].toStdString(), parts[1][0].toLatin1(), images, &error)) {
            std::fprintf(stderr, "sensasim: %s\n", error.c_str());
            return 2;
        }
    }
    // Settings given on the command line go through the module's own commands.
    module.receive(deskmimic::encodeFrame("0111," + p.value(level).toStdString()));

    auto *port = new simshell::PtyPort(&app);
    QString error;
    if (!port->open(p.value(link), &error)) {
        std::fprintf(stderr, "sensasim: %s\n", qPrintable(error));
        return 1;
    }
    bool paced = p.isSet(pace);
    auto *writer = new simshell::PacedWriter([port](const QByteArray &b) { port->write(b); },
                                             paced ? module.baud() : 0, &app);
    bool strict = p.isSet(strictSpeed);
    QObject::connect(port, &simshell::PtyPort::received, [&, writer](const QByteArray &bytes) {
        int far = port->baudRate();
        if (strict && far > 0 && far != module.baud())
            return;  // garbage at the module's speed
        writer->push(module.receive(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
        if (paced)
            writer->setPace(module.baud());
    });

    // "finger <path>" on standard input changes the finger; "finger" alone lifts it.
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(input, &QSocketNotifier::activated, [&, input] {
        char line[4096];
        ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        line[n] = 0;
        QString text = QString::fromLocal8Bit(line).trimmed();
        for (const QString &l : text.split('\n')) {
            QString t = l.trimmed();
            if (t == "finger" || t.startsWith("finger ")) {
                fingerFile = FingerFile{t.mid(6).trimmed()};
                std::printf("finger %s\n", qPrintable(fingerFile.path));
                std::fflush(stdout);
            }
        }
    });

    std::printf("pty %s\n", qPrintable(port->path()));
    std::fflush(stdout);
    return app.exec();
}
