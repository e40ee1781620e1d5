#include "platform/clock.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace korvala;

namespace {
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2024-01-05T18:00:00Z"), Qt::ISODate);

qint64 msSinceStart(const Clock& clock) {
    return kStart.msecsTo(clock.now());
}
} // namespace

class TestClock : public QObject {
    Q_OBJECT
private slots:
    // Moving a fixed clock fires what falls due on the way, in order, each
    // seeing "now" at its own due time.
    void fixedClockFiresInOrder() {
        FixedClock clock(kStart);
        QList<QPair<QString, qint64>> fired;
        ClockTimer tick(clock);
        tick.setInterval(1000);
        connect(&tick, &ClockTimer::timeout, this, [&] { fired.append({"tick", msSinceStart(clock)}); });
        ClockTimer once(clock);
        once.setSingleShot(true);
        connect(&once, &ClockTimer::timeout, this, [&] { fired.append({"once", msSinceStart(clock)}); });
        tick.start();
        once.start(2500);

        clock.advanceMs(3500);
        const QList<QPair<QString, qint64>> want{
            {"tick", 1000}, {"tick", 2000}, {"once", 2500}, {"tick", 3000}};
        QCOMPARE(fired, want);
        QCOMPARE(msSinceStart(clock), 3500);
        QVERIFY(!once.isActive());
        QVERIFY(tick.isActive());
        QCOMPARE(tick.dueTime(), kStart.addMSecs(4000));
    }

    // Timers that stop, start or delete one another while firing.
    void timersChangingEachOther() {
        FixedClock clock(kStart);
        ClockTimer first(clock);
        first.setSingleShot(true);
        auto second = std::make_unique<ClockTimer>(clock);
        second->setSingleShot(true);
        ClockTimer third(clock);
        third.setSingleShot(true);
        QSignalSpy thirdFired(&third, &ClockTimer::timeout);
        connect(&first, &ClockTimer::timeout, this, [&] {
            second.reset();   // was due at 1500
            third.start(200); // falls due within this move
        });
        first.start(1000);
        second->start(1500);

        clock.advanceMs(2000);
        QCOMPARE(thirdFired.count(), 1);

        // startAt a moment gone fires on the next move; stop cancels.
        third.startAt(kStart);
        clock.advanceMs(1);
        QCOMPARE(thirdFired.count(), 2);
        third.start(10);
        third.stop();
        clock.advanceMs(100);
        QCOMPARE(thirdFired.count(), 2);
    }

    void clockGoingFirst() {
        auto clock = std::make_unique<FixedClock>(kStart);
        ClockTimer timer(*clock);
        timer.start(10);
        clock.reset();
        QVERIFY(!timer.isActive());
        timer.start(10); // nothing to run on any more: stays stopped
        QVERIFY(!timer.isActive());
    }

    void systemClockUsesTheEventLoop() {
        Clock clock;
        ClockTimer timer(clock);
        timer.setSingleShot(true);
        QSignalSpy fired(&timer, &ClockTimer::timeout);
        timer.start(20);
        QVERIFY(fired.wait(2000));
        QVERIFY(!timer.isActive());
        timer.startAt(QDateTime::currentDateTime().addMSecs(20));
        QVERIFY(fired.wait(2000));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
