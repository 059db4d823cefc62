// vexasim: a Vexa fingerprint module on a pseudo-terminal, for trying and
// testing Corvex without the hardware. It prints where it listens
// ("pty <path>") and serves until stopped.
#include "module.h"
#include "simshell/pacedwriter.h"
#include "simshell/ptyport.h"
#include "simshell/recorder.h"

#include "corvex/models.h"
#include "suite/fileio.h"

#include <suite/fileio.h>
#include <suite/pgm.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#include <cstdio>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using simshell::ByteRecorder;
using simshell::PacedWriter;

namespace {

bool parseModel(const QString &text, std::uint32_t *type)
{
    for (const corvex::Model &m : corvex::models())
        if (text.compare(QString::fromLatin1(m.name), Qt::CaseInsensitive) == 0) {
            *type = m.deviceType;
            return true;
        }
    bool ok = false;
    const uint v = text.toUInt(&ok, 0);
    if (!ok || !corvex::findModel(v))
        return false;
    *type = v;
    return true;
}

// "1.55" or a word such as 0x0155.
bool parseFirmware(const QString &text, std::uint16_t *word)
{
    bool ok = false;
    if (text.contains('.')) {
        const QStringList parts = text.split('.');
        bool ok2 = false;
        const uint major = parts.value(0).toUInt(&ok, 16);
        const uint minor = parts.value(1).toUInt(&ok2, 16);
        if (!ok || !ok2 || parts.size() != 2 || major > 255 || minor > 255)
            return false;
        *word = static_cast<std::uint16_t>(major << 8 | minor);
        return true;
    }
    const uint v = text.toUInt(&ok, 0);
    if (!ok || v > 0xFFFF)
        return false;
    *word = static_cast<std::uint16_t>(v);
    return true;
}

// Lines of the control channel: "finger <image.pgm>" places (or changes)
// the finger, "lift" takes it away.
class FingerControl {
public:
    FingerControl(vexasim::Module &module, std::function<void(std::vector<vexasim::Emission>)> send)
        : m_module(module), m_send(std::move(send))
    {
    }
    void place(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::printf("finger error %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        } else {
            const QByteArray bytes = f.readAll();
            std::string error;
            auto out = m_module.placeFinger(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                            &error);
            if (!error.empty())
                std::printf("finger error %s: %s\n", qPrintable(path), error.c_str());
            else
                std::printf("finger placed %s\n", qPrintable(path));
            m_send(std::move(out));
        }
        std::fflush(stdout);
    }
    void line(const QString &text)
    {
        const QString t = text.trimmed();
        if (t.startsWith("finger ")) {
            place(t.mid(7).trimmed());
        } else if (t == "lift") {
            m_module.liftFinger();
            std::printf("finger lifted\n");
            std::fflush(stdout);
        }
    }

private:
    vexasim::Module &m_module;
    std::function<void(std::vector<vexasim::Emission>)> m_send;
};

int fail(const QString &why)
{
    std::fprintf(stderr, "vexasim: %s\n", qPrintable(why));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexasim");
    QCommandLineParser p;
    p.setApplicationDescription("Vexa fingerprint module simulator: answers the module's packets on a pseudo-terminal.");
    p.addHelpOption();
    QCommandLineOption link("link", "Make a symbolic link to the pseudo-terminal (e.g. <folder>/dosdevices/com1).", "path");
    QCommandLineOption model("model", "Model: a menu name (Vexa10-HV, Vexa10-LV, Vexa01-HV, Vexa1030, Vexa2030, "
                                      "Vexa2040, Vexa3030, Vexa3040) or its DeviceType.", "model", "Vexa10-LV");
    QCommandLineOption baud("baud", "The module's line speed; bytes sent at another speed are lost.", "bps", "9600");
    QCommandLineOption firmware("firmware", "Firmware version, as 1.55 or 0x0155.", "version", "1.20");
    QCommandLineOption users("users", "User count reported on connect.", "n", "0");
    QCommandLineOption pace("pace", "Take commands and answer at the pace of the serial line (ten bit times a byte).");
    QCommandLineOption record("record", "Write every byte received to this file.", "file");
    QCommandLineOption recordReplies("record-replies", "Write every byte sent to this file.", "file");
    QCommandLineOption errCode2("err-code2", "Answer the next N commands with ERR CODE 2.", "n", "0");
    QCommandLineOption unknown("unknown", "Answer this command code with ERR CODE 5 (repeatable).", "code");
    QCommandLineOption badHeader("bad-header", "Send the next N replies with a wrong header checksum.", "n", "0");
    QCommandLineOption badData("bad-data", "Send the next N replies with data with a wrong data checksum.", "n", "0");
    QCommandLineOption split("split", "Send every reply in pieces of at most 7 bytes, 2 ms apart.");
    QCommandLineOption concat("concat", "Glue an unsolicited firmware-version reply to every reply.");
    QCommandLineOption miniReplies("mini-replies", "Answer General commands of the Minimized set with Minimized frames.");
    QCommandLineOption silent("silent", "Never answer.");
    QCommandLineOption noise("noise", "Send these bytes before every reply.", "text");
    QCommandLineOption firmwareFault("firmware-fault", "Answer firmware block B once with ResultCode C (2, 9 or 13).",
                                     "C@B");
    QCommandLineOption logRecords("log-records", "Start with this many records in the event log.", "n", "0");
    QCommandLineOption seedUsers("seed-users", "Start with users 1 to N (one finger, made-up templates).", "n", "0");
    QCommandLineOption firmwareOut("firmware-out", "Write each firmware image received whole to this file.", "file");
    QCommandLineOption fingerOpt("finger", "Place this finger image (PGM) on the sensor from the start.", "image.pgm");
    QCommandLineOption control("control", "Create this FIFO and read commands from it: 'finger <image.pgm>', 'lift'.",
                               "path");
    QCommandLineOption captureTimeout("capture-timeout", "Milliseconds a command waits for a finger.", "ms", "10000");
    QCommandLineOption templateMode("template-mode", "Template mode (system option 3, Vexa01 line): 2 one finger "
                                                     "per user, else two.", "n", "2");
    QCommandLineOption devicePassword("device-password", "The module's master password from the start.", "text");
    QCommandLineOption captureImage("capture-image", "Finger on the sensor until one is placed or lifted: this binary "
                                                     "PGM image, cut or padded to the model's image size (default: a "
                                                     "synthetic finger).", "file.pgm");
    QCommandLineOption captureTime("capture-time", "Milliseconds from an image capture request to the image.", "ms",
                                   "300");
    QCommandLineOption captureTimeouts("capture-timeouts", "Let the next N image captures time out.", "n", "0");
    for (const auto &o : {link, model, baud, firmware, users, pace, record, recordReplies, errCode2, unknown, badHeader,
                          badData, split, concat, miniReplies, silent, noise, fingerOpt, control, captureTimeout,
                          templateMode, devicePassword, firmwareFault, firmwareOut, logRecords, seedUsers,
                          captureImage, captureTime, captureTimeouts})
        p.addOption(o);
    p.process(app);

    vexasim::ModuleConfig config;
    vexasim::Faults faults;
    if (!parseModel(p.value(model), &config.deviceType))
        return fail("unknown model " + p.value(model));
    bool ok = false;
    config.baud = p.value(baud).toInt(&ok);
    if (!ok || config.baud <= 0)
        return fail("bad speed " + p.value(baud));
    if (!parseFirmware(p.value(firmware), &config.firmware))
        return fail("bad firmware version " + p.value(firmware));
    config.userCount = p.value(users).toUInt();
    faults.errCode2 = p.value(errCode2).toInt();
    for (const QString &c : p.values(unknown))
        faults.unknown.insert(c.toUInt(nullptr, 0));
    faults.badHeader = p.value(badHeader).toInt();
    faults.badData = p.value(badData).toInt();
    faults.split = p.isSet(split);
    faults.concat = p.isSet(concat);
    faults.miniReplies = p.isSet(miniReplies);
    faults.silent = p.isSet(silent);
    faults.noise = p.value(noise).toStdString();
    if (p.isSet(firmwareFault)) {
        const QStringList parts = p.value(firmwareFault).split('@');
        bool okCode = false, okBlock = false;
        const uint code = parts.value(0).toUInt(&okCode);
        const uint block = parts.value(1).toUInt(&okBlock);
        if (parts.size() != 2 || !okCode || !okBlock || (code != 2 && code != 9 && code != 13) || block > 255)
            return fail("bad firmware fault " + p.value(firmwareFault) + " (want C@B, C one of 2, 9, 13)");
        faults.firmware = {code, block};
    }
    const int timeoutMs = p.value(captureTimeout).toInt(&ok);
    if (!ok || timeoutMs <= 0)
        return fail("bad capture time-out " + p.value(captureTimeout));
    config.captureTimeout = static_cast<vexasim::Micros>(timeoutMs) * 1000;

    vexasim::CaptureConfig capture;
    capture.captureTime = p.value(captureTime).toLongLong(&ok) * 1000;
    if (!ok || capture.captureTime < 0)
        return fail("bad capture time " + p.value(captureTime));
    capture.timeout = config.captureTimeout;
    capture.timeouts = p.value(captureTimeouts).toInt();
    std::shared_ptr<vexasim::ImageProvider> finger = std::make_shared<vexasim::SyntheticFinger>();
    if (p.isSet(captureImage)) {
        std::string why;
        auto bytes = suite::readFile(p.value(captureImage).toStdString(), &why);
        auto image = bytes ? suite::parsePgm(*bytes, &why) : std::nullopt;
        if (!image)
            return fail(p.value(captureImage) + ": " + QString::fromStdString(why));
        finger = std::make_shared<vexasim::FixedFinger>(std::move(*image));
    }

    vexasim::Module module(config, faults);
    module.setImages(finger, capture);
    module.biometrics().users().templateMode = p.value(templateMode).toInt();
    module.biometrics().setDevicePassword(p.value(devicePassword).toStdString());
    module.log().seed(p.value(logRecords).toUInt(), module.clock());
    vexasim::RecordTransfer::seed(module.biometrics().users(), p.value(seedUsers).toUInt());
    ByteRecorder received(p.value(record));
    ByteRecorder replies(p.value(recordReplies));

    auto *port = new simshell::PtyPort(&app);
    QString error;
    if (!port->open(p.value(link), &error))
        return fail(error);
    auto *writer = new PacedWriter([port, &replies](const QByteArray &b) {
        replies.write(b);
        port->write(b);
    }, 0, &app);
    const bool paced = p.isSet(pace);
    QElapsedTimer clock;
    clock.start();
    auto now = [&clock] { return static_cast<vexasim::Micros>(clock.nsecsElapsed() / 1000); };
    // One single-shot timer for an image capture under way.
    QTimer imageWait;
    imageWait.setSingleShot(true);
    auto armImage = [&] {
        if (auto due = module.nextDeadline())
            imageWait.start(static_cast<int>(std::max<vexasim::Micros>(0, (*due - now() + 999) / 1000)));
        else
            imageWait.stop();
    };
    QElapsedTimer inbound;
    inbound.start();
    qint64 inboundFree = 0;   // when the line's last received byte has arrived
    // A command waiting for a finger answers "capture time-out" when none
    // comes in time.
    auto *captureTimer = new QTimer(&app);
    captureTimer->setSingleShot(true);
    std::uint64_t timedWait = 0;
    auto send = [&, writer, captureTimer](std::vector<vexasim::Emission> out) {
        // The module paces its replies at its own speed (the one in use
        // when the command came).
        writer->setPace(paced ? module.baud() : 0);
        writer->push(std::move(out));
        const auto wait = module.captureWait();
        if (!wait) {
            captureTimer->stop();
        } else if (*wait != timedWait || !captureTimer->isActive()) {
            timedWait = *wait;
            captureTimer->start(static_cast<int>(module.config().captureTimeout / 1000));
        }
        armImage();
    };
    QObject::connect(captureTimer, &QTimer::timeout, [&] { send(module.captureTimedOut(timedWait)); });
    QObject::connect(&imageWait, &QTimer::timeout, [&] { send(module.tick(now())); });
    QObject::connect(port, &simshell::PtyPort::received, [&, port](const QByteArray &bytes) {
        received.write(bytes);
        const int lineBaud = port->baudRate();
        const int images = module.firmware().completed();
        auto out = module.receive(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), lineBaud,
                                  now());
        if (paced) {
            // The pseudo-terminal hands over a write at once; on a real line
            // the last byte of a command arrives ten bit times a byte after
            // the first, and the module cannot answer before it has it.
            const qint64 arrived = inbound.nsecsElapsed() / 1000;
            inboundFree = std::max(inboundFree, arrived) + bytes.size() * 10'000'000LL / std::max(1, module.baud());
            if (!out.empty())
                out.front().delay += inboundFree - arrived;
        }
        send(std::move(out));
        if (module.firmware().completed() != images && p.isSet(firmwareOut)) {
            std::string error;
            if (!suite::writeFileAtomic(p.value(firmwareOut).toStdString(), module.firmware().image(), &error))
                std::fprintf(stderr, "vexasim: %s\n", error.c_str());
        }
    });
    FingerControl fingers(module, send);
    if (p.isSet(fingerOpt)) {
        QFile f(p.value(fingerOpt));
        if (!f.open(QIODevice::ReadOnly))
            return fail("cannot read " + p.value(fingerOpt) + ": " + f.errorString());
        const QByteArray bytes = f.readAll();
        std::string error;
        module.placeFinger(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &error);
        if (!error.empty())
            return fail(p.value(fingerOpt) + ": " + QString::fromStdString(error));
    }
    // The control FIFO stays open for reading and writing, so writers may
    // come and go without an end of file.
    QByteArray pendingControl;
    if (p.isSet(control)) {
        const QByteArray path = QFile::encodeName(p.value(control));
        ::unlink(path.constData());
        if (::mkfifo(path.constData(), 0600) != 0)
            return fail("cannot create the control FIFO " + p.value(control));
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK);
        if (fd < 0)
            return fail("cannot open the control FIFO " + p.value(control));
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [path] { ::unlink(path.constData()); });
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, [&, fd] {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0)
                pendingControl.append(buf, static_cast<qsizetype>(n));
            qsizetype end;
            while ((end = pendingControl.indexOf('\n')) >= 0) {
                fingers.line(QString::fromLocal8Bit(pendingControl.left(end)));
                pendingControl.remove(0, end + 1);
            }
        });
    }
    std::printf("pty %s\n", qPrintable(port->path()));
    std::fflush(stdout);
    return app.exec();
}
