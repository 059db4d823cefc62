// vantasim: a collector on a TCP port of 127.0.0.1 and on a pseudo-terminal,
// for trying and testing the suite without the hardware. It prints where it
// listens ("tcp 127.0.0.1:<port>", "pty <path>") and serves until stopped.
#include "collector.h"
#include "simshell/pacedwriter.h"
#include "simshell/ptyport.h"
#include "simshell/recorder.h"
#include "suite/fileio.h"
#include "suite/text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

using namespace collectorsim;
using simshell::ByteRecorder;
using simshell::PacedWriter;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vantasim");
    QCommandLineParser p;
    p.setApplicationDescription("Collector simulator: answers the collector line on TCP and on a pseudo-terminal.");
    p.addHelpOption();
    QCommandLineOption tcp("tcp", "TCP port on 127.0.0.1 (0 picks a free one).", "port", "2051");
    QCommandLineOption noTcp("no-tcp", "Do not listen on TCP.");
    QCommandLineOption pty("pty", "Serve a pseudo-terminal too.");
    QCommandLineOption link("link", "Make a symbolic link to the pseudo-terminal (e.g. <folder>/dosdevices/com3).", "path");
    QCommandLineOption collector("collector", "Collector number.", "n", "1");
    QCommandLineOption pc("pc", "PC number the collector answers to.", "n", "1");
    QCommandLineOption firmware("firmware", "Firmware version text.", "text");
    QCommandLineOption clock("clock", "Date and time text.", "text");
    QCommandLineOption manufacturing("manufacturing", "Manufacturing data text.", "text");
    QCommandLineOption formatRecords("format-records", "Records a format reports.", "n", "8");
    QCommandLineOption formatStep("format-step-ms", "Time between format progress replies.", "ms", "20");
    QCommandLineOption silent("silent", "Never answer.");
    QCommandLineOption foreign("foreign", "Answer with another collector's number.");
    QCommandLineOption garble("garble", "Answer with a command field that is not a number.");
    QCommandLineOption split("split", "Send every reply in three pieces.");
    QCommandLineOption key("key", "Masking key (as Vantacomm's /key).", "key");
    QCommandLineOption pace("pace", "Answer at the pace of a serial line of this speed.", "baud", "0");
    QCommandLineOption record("record", "Write every byte received to this file.", "file");
    QCommandLineOption recordReplies("record-replies", "Write every byte sent to this file.", "file");
    QCommandLineOption punches("punches", "Generate this many new punch records.", "n", "0");
    QCommandLineOption punch("punch", "A punch record as the collector sends it (new; repeatable).", "record");
    QCommandLineOption tables("tables", "Fill the card, schedule, message and bell tables with this many records.", "n", "0");
    QCommandLineOption cardCapacity("card-capacity", "Room of the card table (records).", "n");
    QCommandLineOption tableCapacity("table-capacity", "Room of the message and bell tables (records) and of the schedule table (tables).", "n");
    QCommandLineOption dropAfter("drop-after", "Drop the link when this many requests have come (TCP: close; pty: fall silent).", "n", "0");
    QCommandLineOption outOfOrder("out-of-order", "Answer each parameter request after the next one.");
    QCommandLineOption twice("twice", "Answer each parameter request twice.");
    QCommandLineOption parameters("parameters", "Write the parameter table (\"N;value;\" lines) to this file after every parameter write.", "file");
    for (const auto &o : {tcp, noTcp, pty, link, collector, pc, firmware, clock, manufacturing, formatRecords, formatStep,
                          silent, foreign, garble, split, key, pace, record, recordReplies, punches, punch, tables,
                          cardCapacity, tableCapacity, dropAfter, outOfOrder, twice, parameters})
        p.addOption(o);
    p.process(app);

    CollectorData data;
    data.collectorNumber = p.value(collector).toStdString();
    data.pcNumber = p.value(pc).toStdString();
    if (p.isSet(firmware))
        data.firmware = p.value(firmware).toStdString();
    if (p.isSet(clock))
        data.clock = p.value(clock).toStdString();
    if (p.isSet(manufacturing))
        data.manufacturing = p.value(manufacturing).toStdString();
    data.formatRecords = p.value(formatRecords).toInt();
    if (p.isSet(cardCapacity))
        data.allocation[1] = p.value(cardCapacity).toLongLong();
    if (p.isSet(tableCapacity))
        data.allocation[2] = data.allocation[3] = data.allocation[4] = p.value(tableCapacity).toLongLong();
    data.setDefaults();
    for (const QString &r : p.values(punch))
        data.punches.push_back({r.toStdString(), false});
    data.generatePunches(p.value(punches).toInt());
    data.generateTables(p.value(tables).toInt());
    data.formatStep = p.value(formatStep).toLongLong() * 1000;
    Behaviour behaviour;
    behaviour.silent = p.isSet(silent);
    behaviour.foreign = p.isSet(foreign);
    behaviour.garble = p.isSet(garble);
    behaviour.split = p.isSet(split);
    behaviour.dropAfter = p.value(dropAfter).toInt();
    behaviour.outOfOrder = p.isSet(outOfOrder);
    behaviour.twice = p.isSet(twice);
    if (p.isSet(key))
        behaviour.key = vantaline::keyByte(p.value(key).toStdString());
    int paceBaud = p.value(pace).toInt();

    Collector device(data, behaviour);
    ByteRecorder recorder(p.value(record));
    ByteRecorder replies(p.value(recordReplies));
    // The parameter table, written whole when a write has changed it.
    const std::string tableFile = p.value(parameters).toStdString();
    std::size_t writesSeen = 0;
    auto receive = [&](const QByteArray &bytes) {
        auto out = device.receive(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!tableFile.empty() && device.writes().size() != writesSeen) {
            writesSeen = device.writes().size();
            std::string text;
            for (const auto &[n, value] : device.data().parameters)
                text += std::to_string(n) + ";" + value + ";\r\n";
            suite::writeFileAtomic(tableFile, text);
        }
        return out;
    };

    QTcpServer server;
    if (!p.isSet(noTcp)) {
        if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(p.value(tcp).toUInt()))) {
            std::fprintf(stderr, "vantasim: cannot listen: %s\n", qPrintable(server.errorString()));
            return 1;
        }
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                device.resetLine();
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                auto *emitter = new PacedWriter([socket, &replies](const QByteArray &b) {
                    replies.write(b);
                    socket->write(b);
                    socket->flush();
                }, paceBaud, socket, [socket] { socket->abort(); });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket, emitter] {
                    QByteArray bytes = socket->readAll();
                    recorder.write(bytes);
                    emitter->push(receive(bytes));
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        std::printf("tcp 127.0.0.1:%u\n", server.serverPort());
    }

    if (p.isSet(pty) || p.isSet(link)) {
        auto *port = new simshell::PtyPort(&app);
        QString error;
        if (!port->open(p.value(link), &error)) {
            std::fprintf(stderr, "vantasim: %s\n", qPrintable(error));
            return 1;
        }
        // A dropped link on a serial line is a collector that falls silent.
        auto *emitter = new PacedWriter([port, &replies](const QByteArray &b) {
            replies.write(b);
            port->write(b);
        }, paceBaud, &app);
        QObject::connect(port, &simshell::PtyPort::received, [&, emitter](const QByteArray &bytes) {
            recorder.write(bytes);
            emitter->push(receive(bytes));
        });
        std::printf("pty %s\n", qPrintable(port->path()));
    }
    std::fflush(stdout);
    return app.exec();
}
