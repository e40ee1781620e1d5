// The player's number keys and previous channel, on a stand-in player and a
// clock the test moves: the channel of the typed number plays 1.5 s after the
// last digit (or at Enter), an unknown number says so, R toggles between the
// last two channels.
#include "platform/clock.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "session/profile_session.h"
#include "support/app_fixture.h"
#include "support/fake_player.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// Twenty live channels numbered 1 to 20 by the list (20 to 1 when reversed),
// in two categories of ten, and a film.
Catalogue catalogue(bool reversed = false) {
    Catalogue c;
    for (int i = 1; i <= 20; ++i) {
        const QString category = i <= 10 ? QStringLiteral("Ulusal") : QStringLiteral("Haber");
        ChannelEntry e{{Field::Name, QStringLiteral("Kanal %1").arg(i)},
                       {Field::TvgId, QString()},
                       {Field::Url, QStringLiteral("http://lab/live/%1.ts").arg(i)},
                       {Field::Logo, QString()},
                       {Field::Category, category},
                       {Field::Type, QStringLiteral("Live")}};
        e.setValue(QString::fromLatin1(kTvgChnoField), QString::number(reversed ? 21 - i : i));
        c.channels << e;
    }
    c.channels << ChannelEntry{{Field::Name, QStringLiteral("Film")},
                               {Field::Url, QStringLiteral("http://lab/film.mp4")},
                               {Field::Category, QStringLiteral("Filmler")},
                               {Field::Type, QStringLiteral("Movie")}};
    return c;
}

AppOptions withClock(FixedClock* clock) {
    AppOptions o;
    o.clock = clock;
    return o;
}

struct Rig {
    Rig() : fx(withClock(&clock)) {
        const Catalogue all = catalogue();
        fx.context->session().begin(QStringLiteral("http://lab/list.m3u"));
        fx.context->session().loaded(QStringLiteral("http://lab/list.m3u"), all, {});
        CategoryMap categories{{QStringLiteral("Ulusal"), all.channels.mid(0, 10)},
                               {QStringLiteral("Haber"), all.channels.mid(10, 10)}};
        fx.context->routes().openSettings();
        // The player opens on "Kanal 3" of the first category.
        fx.context->routes().openPlayer(categories[0].entries, 2, 0, categories);
        screen = fx.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY(playing() == QStringLiteral("http://lab/live/3.ts"));
    }
    QString playing() const {
        auto* p = screen ? qobject_cast<test::FakePlayer*>(screen->player()) : nullptr;
        return p ? p->url : QString();
    }
    bool key(int k) { return screen->handleKeyPress(k, false); }
    void digits(const QString& text) {
        for (QChar c : text)
            QVERIFY(key(Qt::Key_0 + (c.unicode() - u'0')));
    }

    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(20, 0))};
    test::AppFixture fx;
    QPointer<FullscreenPlayerScreen> screen;
};

} // namespace

class TestPlayerNumbers : public QObject {
    Q_OBJECT

private slots:
    void typedNumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("waits"); // ms after each digit
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("plays"); // empty: nothing new
        QTest::addColumn<QString>("notice");
        QTest::newRow("1 2, then 1.5 s") << "12" << QList<int>{300, 1500} << false << "12"
                                         << "";
        QTest::newRow("a digit restarts the wait") << "12" << QList<int>{1400, 1499} << false << ""
                                                   << "";
        QTest::newRow("Enter does not wait") << "7" << QList<int>{0} << true << "7"
                                             << "";
        QTest::newRow("a channel of the same category") << "5" << QList<int>{1500} << false << "5"
                                                        << "";
        QTest::newRow("leading zeros") << "007" << QList<int>{0, 0, 1500} << false << "7"
                                       << "";
        QTest::newRow("unknown number") << "99" << QList<int>{0, 1500} << false << ""
                                        << "99 numaralı kanal yok";
    }
    void typedNumber() {
        QFETCH(QString, typed);
        QFETCH(QList<int>, waits);
        QFETCH(bool, enter);
        QFETCH(QString, plays);
        QFETCH(QString, notice);
        Rig r;
        QCOMPARE(r.screen->channelNumber(), 3);
        for (qsizetype i = 0; i < typed.size(); ++i) {
            r.digits(typed.mid(i, 1));
            QVERIFY(r.screen->numberEntry()->active());
            QCOMPARE(r.screen->numberEntry()->digits(), typed.left(i + 1));
            r.clock.advanceMs(waits[i]);
        }
        if (enter)
            QVERIFY(r.key(Qt::Key_Return));
        if (plays.isEmpty()) {
            QCOMPARE(r.playing(), "http://lab/live/3.ts");
        } else {
            QVERIFY(!r.screen->numberEntry()->active());
            QTRY_COMPARE(r.playing(), QStringLiteral("http://lab/live/%1.ts").arg(plays));
            QCOMPARE(r.screen->channelNumber(), plays.toInt());
        }
        QCOMPARE(r.screen->numberNotice(), notice);
        if (!notice.isEmpty()) {
            r.clock.advanceMs(FullscreenPlayerScreen::kNumberNoticeMs);
            QCOMPARE(r.screen->numberNotice(), QString());
        }
    }

    // The number's channel plays in its own category's list, so zapping
    // goes on from there; R goes back and forth between the last two.
    void previousChannel() {
        Rig r;
        QVERIFY(r.key(Qt::Key_R)); // nothing watched before: nothing happens
        QCOMPARE(r.playing(), "http://lab/live/3.ts");
        r.digits("15");
        QVERIFY(r.key(Qt::Key_Enter));
        QTRY_COMPARE(r.playing(), "http://lab/live/15.ts");
        QCOMPARE(r.screen->playList().first().name(), "Kanal 11");
        QVERIFY(r.key(Qt::Key_R));
        QTRY_COMPARE(r.playing(), "http://lab/live/3.ts");
        QVERIFY(r.key(Qt::Key_R));
        QTRY_COMPARE(r.playing(), "http://lab/live/15.ts");
        // A zap counts too: R then returns to where the zap started.
        QVERIFY(r.key(Qt::Key_ChannelDown));
        QTRY_COMPARE(r.playing(), "http://lab/live/16.ts");
        QVERIFY(r.key(Qt::Key_R));
        QTRY_COMPARE(r.playing(), "http://lab/live/15.ts");
    }

    // A refresh numbers anew; the setting numbers by the list's order instead.
    void numbersFollowRefreshAndSetting() {
        Rig r;
        r.fx.context->session().loaded(QStringLiteral("http://lab/list.m3u"), catalogue(true), {});
        QCOMPARE(r.screen->channelNumber(), 18);
        r.fx.prefs().setString(QString::fromLatin1(keys::kChannelNumbers), QStringLiteral("order"));
        r.fx.context->session().loaded(QStringLiteral("http://lab/list.m3u"), catalogue(true), {});
        QCOMPARE(r.screen->channelNumber(), 3);
        r.digits("18");
        r.clock.advanceMs(ChannelNumberEntry::kWaitMs);
        QTRY_COMPARE(r.playing(), "http://lab/live/18.ts");
    }
};

QTEST_MAIN(TestPlayerNumbers)
#include "tst_player_numbers.moc"
