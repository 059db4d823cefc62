// The pseudo-terminal and the paced writer, seen from a program at the far end.
#include "simshell/pacedwriter.h"
#include "simshell/ptyport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace simshell;

class SimShellTest : public QObject {
    Q_OBJECT
private slots:
    void linkCarriesBytesBothWaysAndTellsTheSpeed()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("com3");
        PtyPort port;
        QString error;
        QVERIFY2(port.open(link, &error), qPrintable(error));
        QCOMPARE(QFileInfo(link).symLinkTarget(), port.path());

        const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        termios t{};
        QCOMPARE(tcgetattr(fd, &t), 0);
        cfmakeraw(&t);
        cfsetspeed(&t, B38400);
        QCOMPARE(tcsetattr(fd, TCSANOW, &t), 0);
        QCOMPARE(port.baudRate(), 38400);

        QByteArray got;
        connect(&port, &PtyPort::received, this, [&](const QByteArray &b) { got += b; });
        QCOMPARE(::write(fd, "\xF1hello\xF2", 7), ssize_t(7));
        QTRY_COMPARE(got, QByteArray("\xF1hello\xF2"));

        port.write(QByteArray("\x00\x01reply", 7));
        QByteArray back;
        QTRY_VERIFY([&] {
            char buf[64];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                back += QByteArray(buf, n);
            return back.size() >= 7;
        }());
        QCOMPARE(back, QByteArray("\x00\x01reply", 7));
        ::close(fd);
    }

    void pacedWriterKeepsOrderAndTakesTheLineTime()
    {
        QByteArray out;
        bool dropped = false;
        // 960 baud: 96 bytes a second, so 48 bytes take half a second.
        PacedWriter writer([&](const QByteArray &b) { out += b; }, 960, nullptr, [&] { dropped = true; });
        struct E {
            std::int64_t delay;
            std::string bytes;
            bool drop;
        };
        QElapsedTimer clock;
        clock.start();
        writer.push(std::vector<E>{{0, std::string(24, 'a'), false}, {0, std::string(24, 'b'), false},
                                   {0, "", true}, {0, "never", false}});
        QTRY_VERIFY(dropped);
        QVERIFY(clock.elapsed() >= 480);
        QCOMPARE(out, QByteArray(24, 'a') + QByteArray(24, 'b'));
        QVERIFY(writer.idle());
    }
};

QTEST_GUILESS_MAIN(SimShellTest)
#include "simshell_test.moc"
