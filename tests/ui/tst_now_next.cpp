/*
 * Checks the now-and-next line that NowNext builds for a channel from an EpgService guide, against
 * a FixedClock the tests move by hand. Each Fixture serves a generated XMLTV guide from a local
 * HTTP server, and the guide loads it through the client factory. NowNext objects then take the
 * guide and the clock, are given a channel id, and are read back through lineOf. Setting the clock
 * is how each test makes time pass, and the expectations follow from the times in guide() with the
 * clock starting at 20:10.
 */
#include "guide/epg_service.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "support/localhttpserver.h"
#include "ui/now_next.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace korvala;
using test::HttpRoute;

namespace {

// Local times on one fixed day, so every programme and clock value in the file shares the same
// date.
QDateTime at(int h, int m, int s = 0) {
    return QDateTime(QDate(2024, 1, 5), QTime(h, m, s));
}

// Builds one XMLTV programme element whose times are written in UTC with a "+0000" offset, so the
// instant written is the same one at() produced.
QByteArray programme(const QByteArray& channel, const QDateTime& start, const QDateTime& end,
                     const QByteArray& title) {
    const auto time = [](const QDateTime& t) {
        return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
    };
    return "<programme start=\"" + time(start) + "\" stop=\"" + time(end) + "\" channel=\"" + channel +
           "\"><title>" + title + "</title></programme>\n";
}

// "news": back to back from 19:00 to 22:00; "gap": one programme at 20:40.
QByteArray guide() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n" +
           programme("news", at(19, 0), at(20, 0), "Old") +
           programme("news", at(20, 0), at(20, 30), "Current") +
           programme("news", at(20, 30), at(21, 0), "Later") +
           programme("news", at(21, 0), at(22, 0), "Latest") +
           programme("gap", at(20, 40), at(21, 0), "Short") + "</tv>\n";
}

// A snapshot of what NowNext shows, compared field by field in compareLine.
struct Line {
    bool hasNow;
    QString title;
    QString range;
    QString next;
    bool loading;
};

Line lineOf(const NowNext& n) {
    return {n.hasNow(), n.title(), n.timeRange(), n.nextLine(), n.loading()};
}

} // namespace

class TestNowNext : public QObject {
    Q_OBJECT

    struct Fixture {
        test::LocalHttpServer server;
        HttpClientFactory factory;
        // Starts at 20:10, inside news's 20:00-20:30 programme and before gap's 20:40 one.
        FixedClock clock{at(20, 10)};
        EpgService guide{&factory, &clock};

        Fixture() {
            server.setRoute(QStringLiteral("/guide.xml"), HttpRoute::ok(::guide(), "text/xml"));
            // The 300 ms delay keeps the guide loading long enough for a test to see the loading
            // state.
            HttpRoute slow = HttpRoute::ok(::guide(), "text/xml");
            slow.delayMs = 300;
            server.setRoute(QStringLiteral("/slow.xml"), slow);
        }
        // Blocks until the guide has loaded, so lines read afterwards see the programmes.
        void load(const QString& path = QStringLiteral("/guide.xml")) {
            QCoro::waitFor(guide.loadEpg(server.url(path).toString()));
        }
    };

    // One QCOMPARE per field, so a failure names which part of the line differs.
    static void compareLine(const NowNext& n, const Line& want) {
        const Line got = lineOf(n);
        QCOMPARE(got.hasNow, want.hasNow);
        QCOMPARE(got.title, want.title);
        QCOMPARE(got.range, want.range);
        QCOMPARE(got.next, want.next);
        QCOMPARE(got.loading, want.loading);
    }

private slots:
    // Loading, then the lines of each kind of channel at 20:10.
    void followsTheGuidesLoading() {
        Fixture f;
        NowNext news(&f.guide, f.clock);
        news.setChannelId(QStringLiteral("news"));
        // With no channel id, this line stays empty and never shows loading, even while the guide
        // loads.
        NowNext none(&f.guide, f.clock); // a channel without guide id
        NowNext unknown(&f.guide, f.clock);
        unknown.setChannelId(QStringLiteral("nobody"));
        compareLine(news, {false, {}, {}, {}, false});

        // The load is started but not awaited, so the checks below run while the request is still
        // pending.
        QCoro::Task<> load = f.guide.loadEpg(f.server.url(QStringLiteral("/slow.xml")).toString());
        QVERIFY(f.guide.isLoading());
        compareLine(news, {false, {}, {}, {}, true});
        compareLine(none, {false, {}, {}, {}, false});
        QCoro::waitFor(std::move(load));

        compareLine(news, {true, "Current", "20:00 - 20:30", "▸ 20:30  Later", false});
        // At 20:10 the programme is 10 minutes into its 30 minutes (20:00-20:30), giving 10/30 =
        // 1/3.
        QCOMPARE(news.progress(), 1.0 / 3.0);
        QCOMPARE(news.nextStart(), "20:30");
        QCOMPARE(news.nextTitle(), "Later");
        compareLine(none, {false, {}, {}, {}, false});
        compareLine(unknown, {false, {}, {}, {}, false});
    }

    // An ended programme never stays "now": the line moves on at its end, a
    // gap shows nothing, and the bar advances each minute.
    void movesOnWithTheClock() {
        Fixture f;
        f.load();
        NowNext news(&f.guide, f.clock);
        news.setChannelId(QStringLiteral("news"));
        NowNext gap(&f.guide, f.clock);
        gap.setChannelId(QStringLiteral("gap"));
        QSignalSpy changed(&news, &NowNext::changed);
        compareLine(gap, {false, {}, {}, {}, false});
        // Gap has no current programme at 20:10 but still reports the one coming up.
        QCOMPARE(gap.nextTitle(), "Short");

        f.clock.set(at(20, 11));
        QCOMPARE(changed.count(), 1); // the minute's refresh
        // At 20:11 the programme is 11 minutes into its 30 minutes.
        QCOMPARE(news.progress(), 11.0 / 30.0);

        // One second past 20:30, so the 20:00-20:30 programme has ended and Later is current.
        f.clock.set(at(20, 30, 1));
        compareLine(news, {true, "Later", "20:30 - 21:00", "▸ 21:00  Latest", false});

        // One millisecond after gap's start, well before the next whole minute, so the change must
        // follow the programme boundary.
        f.clock.set(at(20, 40, 0).addMSecs(1));
        QCOMPARE(gap.title(), "Short"); // at its start, not at the next minute
        QCOMPARE(gap.nextLine(), "");   // nothing follows

        f.clock.set(at(21, 0, 0).addMSecs(1));
        compareLine(news, {true, "Latest", "21:00 - 22:00", "", false});
        compareLine(gap, {false, {}, {}, {}, false});

        // Past the last programme, which ends at 22:00, news shows nothing.
        f.clock.set(at(22, 5));
        compareLine(news, {false, {}, {}, {}, false});
    }

    void changingTheChannel() {
        Fixture f;
        f.load();
        NowNext n(&f.guide, f.clock);
        n.setChannelId(QStringLiteral("news"));
        QCOMPARE(n.title(), "Current");
        n.setChannelId(QStringLiteral("gap"));
        compareLine(n, {false, {}, {}, {}, false});
        // The old channel's programme end no longer moves this line.
        f.clock.set(at(20, 40, 0).addMSecs(1));
        QCOMPARE(n.title(), "Short");
        // An empty id clears the line.
        n.setChannelId(QString());
        compareLine(n, {false, {}, {}, {}, false});
    }

    // A new guide (another profile's, a reload) replaces the lines at once.
    void guideReset() {
        Fixture f;
        f.load();
        NowNext n(&f.guide, f.clock);
        n.setChannelId(QStringLiteral("news"));
        QVERIFY(n.hasNow());
        // Reset drops the guide's programmes, and the line must empty without any clock change.
        f.guide.reset();
        QVERIFY(!n.hasNow());
    }
};

QTEST_GUILESS_MAIN(TestNowNext)
#include "tst_now_next.moc"
