// The timer of a core's earliest deadline: fires once for what it was armed
// for, follows a deadline that moves, and stops when there is none.
#include "deadlinetimer.h"

#include <QtTest>

class DeadlineTimerTest : public QObject {
    Q_OBJECT
private slots:
    void firesOnceAtTheDeadlineAndThenIdles()
    {
        DeadlineTimer t;
        int fired = 0;
        DeadlineTimer::Micros firedAt = 0;
        t.onExpired = [&] {
            ++fired;
            firedAt = t.now();
        };
        t.start();
        const DeadlineTimer::Micros deadline = t.now() + 20'000;
        t.arm(deadline);
        t.arm(deadline);   // the same deadline again: still one wait
        QVERIFY(t.isActive());
        QTRY_COMPARE(fired, 1);
        QVERIFY(firedAt >= deadline);
        QVERIFY(!t.isActive());
        QTest::qWait(30);
        QCOMPARE(fired, 1);
    }

    void aDeadlineAlreadyPastFiresFromTheEventLoop()
    {
        DeadlineTimer t;
        int fired = 0;
        t.onExpired = [&] { ++fired; };
        t.start();
        t.arm(-5'000);
        QCOMPARE(fired, 0);
        QTRY_COMPARE(fired, 1);
    }

    void anEarlierDeadlineReplacesTheLaterOne()
    {
        DeadlineTimer t;
        int fired = 0;
        t.onExpired = [&] { ++fired; };
        t.start();
        t.arm(t.now() + 60'000'000);
        t.arm(t.now() + 1'000);
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 5000);
    }

    void noDeadlineStopsTheTimer()
    {
        DeadlineTimer t;
        int fired = 0;
        t.onExpired = [&] { ++fired; };
        t.start();
        t.arm(t.now() + 1'000);
        t.arm(std::nullopt);
        QVERIFY(!t.isActive());
        t.arm(t.now() + 1'000);
        t.stop();
        QVERIFY(!t.isActive());
        QTest::qWait(20);
        QCOMPARE(fired, 0);
    }
};

QTEST_GUILESS_MAIN(DeadlineTimerTest)
#include "deadlinetimer_test.moc"
