// The full-screen player's logic with a stand-in player: the resume
// decision and its seek sequence, overtaken openings, error texts, ends of
// streams, "auto_play", position saves; and the play lists the browser
// builds for it. Keys, pointer, timers, special playback, the sleep timer,
// subtitles and favourites are in tst_player_keys.cpp, on a clock the test
// moves.
#include "browse/main_content_screen.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/watch_history.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/fake_player.h"
#include "support/logcapture.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

ChannelEntry entry(const QString& name, const QString& type, const QString& url,
                   const QString& category = "Kat") {
    ChannelEntry e = test::entry(name, type, category, url);
    e.setValue(ChannelEntry::Field::Url, url); // an entry without an address stays so
    return e;
}

AppOptions withClock(FixedClock* clock) {
    AppOptions o;
    o.clock = clock;
    return o;
}

// The player on a clock that stands still until the test moves it.
struct Opened {
    explicit Opened(QList<ChannelEntry> list, int index = 0, double start = 0,
                    const std::function<void(Preferences&)>& seed = {},
                    const std::optional<EpgProgram>& programme = std::nullopt)
        : fx(withClock(&clock)) {
        if (seed)
            seed(fx.prefs());
        fx.context->routes().openSettings(); // something to return to
        if (programme)
            fx.context->routes().openCatchup(list, index, *programme);
        else
            fx.context->routes().openPlayer(list, index, start, {});
        screen = fx.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY(fake() || screen->hasError());
    }
    test::FakePlayer* fake() const { return qobject_cast<test::FakePlayer*>(screen->player()); }
    // Moves the clock on in small steps, letting each woken wait resume.
    void advance(qint64 ms) {
        for (qint64 done = 0; done < ms; done += 100) {
            clock.advanceMs(std::min<qint64>(100, ms - done));
            QCoreApplication::processEvents();
        }
    }
    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(20, 0))};
    test::AppFixture fx;
    FullscreenPlayerScreen* screen = nullptr;
};

void storePosition(Preferences& prefs, const QString& url, qint64 seconds) {
    prefs.setInt(positionKey(urlHash(url)), seconds);
}

} // namespace

class TestFullscreenPlayerScreen : public QObject {
    Q_OBJECT

private slots:
    void resumeDecision_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("start");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<double>("point");
        QTest::newRow("start position given") << "Movie" << 600.0 << qint64(50) << 600.0;
        QTest::newRow("0.9 s counts as none: stored") << "Movie" << 0.9 << qint64(50) << 50.0;
        QTest::newRow("stored 30 is not used") << "Series" << 0.0 << qint64(30) << 0.0;
        QTest::newRow("stored 31 is used") << "Series" << 0.0 << qint64(31) << 31.0;
        QTest::newRow("a start of 30 is used") << "Movie" << 30.0 << qint64(0) << 30.0;
        QTest::newRow("live: none") << "Live" << 600.0 << qint64(50) << 0.0;
        QTest::newRow("other type: none") << "Radio" << 600.0 << qint64(50) << 0.0;
    }
    void resumeDecision() {
        QFETCH(QString, type);
        QFETCH(double, start);
        QFETCH(qint64, stored);
        QFETCH(double, point);
        const QString url = "http://lab/f1";
        Opened p({entry("Film", type, url)}, 0, start,
                 [&](Preferences& prefs) { storePosition(prefs, url, stored); });
        QCOMPARE(p.screen->resumePoint(), point);
        test::FakePlayer* fake = p.fake();
        QCOMPARE(fake->url, url);
        QCOMPARE(fake->headers.value(0).second, QByteArray(kPlayerUserAgent));
        if (point > 0) {
            // Four seeks, 500 ms apart, after the first duration event.
            fake->knowDuration(0); // not above zero: nothing yet
            fake->knowDuration(3600);
            p.advance(1900);
            QCOMPARE(fake->seeks.size(), 3);
            p.advance(100);
            QCOMPARE(fake->seeks, QList<double>(4, point));
            p.advance(5000);
            QCOMPARE(fake->seeks.size(), 4);
        } else {
            p.advance(6600);
            QVERIFY(fake->seeks.isEmpty());
        }
    }

    // Without a duration event the sequence starts after 6 s; a failed seek is
    // logged and the next tick tries again; the other trigger does nothing more.
    void retryByTimeoutAndFailedSeek() {
        test::LogCapture log;
        Opened p({entry("Film", "Movie", "http://lab/f1")}, 0, 120);
        test::FakePlayer* fake = p.fake();
        fake->seekFailures = {"seek failed: busy", ""};
        p.advance(6000);
        QVERIFY(fake->seeks.isEmpty());
        p.advance(2000);
        QCOMPARE(fake->seeks.size(), 4);
        fake->knowDuration(100); // too late: the sequence already ran
        p.advance(1200);
        QCOMPARE(fake->seeks.size(), 4);
        QCOMPARE(log.matching(R"(\[Video\] Seek hatası \(timeout, deneme 1\): seek failed: busy)").size(), 1);
    }

    // "Try again" opens the film where it was (the resume position stays),
    // in the same player, and the saves go on.
    void tryAgainKeepsThePosition() {
        Opened p({entry("Film", "Movie", "http://lab/f1")}, 0, 120);
        test::FakePlayer* fake = p.fake();
        fake->knowDuration(3600);
        p.advance(2000);
        QCOMPARE(fake->seeks.size(), 4);
        fake->drawFrame();
        fake->reachPosition(130);
        // It reconnects by itself first (1, 2 and 4 s), at the position it had.
        for (int wait : {1000, 2000, 4000}) {
            fake->failWith("loading failed: tcp: Connection reset by peer");
            QVERIFY(!p.screen->hasError());
            p.advance(wait);
            QCOMPARE(fake->startedAt, 130.0);
        }
        fake->failWith("loading failed: tcp: Connection reset by peer");
        QVERIFY(p.screen->hasError());
        p.screen->tryAgain();
        QVERIFY(!p.screen->hasError());
        QCOMPARE(p.fake(), fake);
        QCOMPARE(fake->opens, 5);
        QCOMPARE(fake->startedAt, 130.0);
        fake->knowDuration(3600);
        fake->drawFrame();
        fake->reachPosition(135);
        p.advance(5000);
        QCOMPARE(fake->seeks.size(), 4); // no second resume sequence
        QCOMPARE(resumePosition(p.fx.prefs(), urlHash(QStringLiteral("http://lab/f1"))), 135);
    }

    // Openings in quick succession: one player for all of them, playing the last.
    void zapsShareOnePlayer() {
        Opened p({entry("A", "Live", "http://lab/a"), entry("B", "Live", "http://lab/b")});
        test::FakePlayer* first = p.fake();
        p.screen->_zap(1);
        p.screen->_zap(-1);
        p.screen->_zap(1);
        QCOMPARE(p.fx.players->made.size(), 1);
        QCOMPARE(p.fake(), first);
        QCOMPARE(first->opens, 4);
        QCOMPARE(first->url, "http://lab/b");
        QVERIFY(!p.screen->hasError());
    }

    // What a user reads is the table's text for the kind of failure, never
    // the player's own words; those go to the log, without secrets.
    void errorTexts_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused") << "loading failed: http://srv/live/user/secret/1.ts: HTTP error 404"
                                 << "Sunucu yayını vermedi (HTTP 404).";
        QTest::newRow("unreachable") << "loading failed: ffmpeg: tcp: Connection refused"
                                     << "Yayın sunucusuna ulaşılamıyor. İnternet bağlantınızı kontrol edin.";
        QTest::newRow("a web page") << "nothing to play at this address"
                                    << "Bu adreste oynatılabilir bir yayın yok.";
    }
    void errorTexts() {
        QFETCH(QString, event);
        test::LogCapture log;
        Opened p({entry("Kanal", "Live", "http://srv/live/user/secret/1.ts")});
        p.fake()->failWith(event);
        QVERIFY(p.screen->hasError());
        QTEST(p.screen->errorText(), "shown");
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("secret"), qPrintable(line));
        QVERIFY(!log.matching(R"(\[Video\])").isEmpty());
    }

    void endsOfStreams_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("failure");
        QTest::newRow("live stream closed") << "Live" << 12.0 << 0.0 << true;
        QTest::newRow("film cut mid-way") << "Movie" << 20.0 << 3600.0 << true;
        QTest::newRow("film without duration") << "Movie" << 20.0 << 0.0 << true;
        QTest::newRow("film's real end") << "Movie" << 3598.0 << 3600.0 << false;
    }
    void endsOfStreams() {
        QFETCH(QString, type);
        QFETCH(double, position);
        QFETCH(double, duration);
        Opened p({entry("X", type, "http://lab/x")});
        p.fake()->knowDuration(duration);
        p.fake()->reachPosition(position);
        p.fake()->end();
        QTEST(p.screen->hasError(), "failure");
        QCOMPARE(p.screen->ended(), !p.screen->hasError());
        if (p.screen->ended())
            QVERIFY(p.screen->overlaysVisible()); // the last picture with the controls over it
    }

    // A live stream that played and drops reconnects by itself (1, 2, 4 s),
    // keeping its last picture; the error view only when that fails.
    void aLiveStreamReconnects() {
        test::LogCapture log;
        Opened p({entry("Kanal", "Live", "http://lab/k")});
        test::FakePlayer* fake = p.fake();
        fake->drawFrame();
        fake->reachPosition(3);
        fake->reachPosition(4);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            fake->failWith("loading failed: tcp: Connection reset by peer");
            QVERIFY(!p.screen->hasError());
            QVERIFY(p.screen->session()->reconnecting());
            p.advance(1000 << (attempt - 1));
            QCOMPARE(fake->opens, attempt + 1);
        }
        fake->failWith("loading failed: tcp: Connection reset by peer");
        QVERIFY(p.screen->hasError());
        QCOMPARE(log.matching("Bağlantı koptu").size(), 3);
    }

    // The next episode of the same season starts 10 s after an episode's
    // end; any key stops it, and a film or a season's last episode has none.
    void nextEpisode_data() {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("index");
        QTest::newRow("next episode plays") << "Dizi S01E03" << false << 1;
        QTest::newRow("a key cancels") << "Dizi S01E03" << true << 0;
        QTest::newRow("another season") << "Dizi S02E01" << false << 0;
        QTest::newRow("another show") << "Başka S01E03" << false << 0;
    }
    void nextEpisode() {
        QFETCH(QString, next);
        QFETCH(bool, cancel);
        Opened p({entry("Dizi S01E02", "Series", "http://lab/e2"), entry(next, "Series", "http://lab/e3")});
        test::FakePlayer* fake = p.fake();
        fake->knowDuration(1500);
        fake->drawFrame();
        fake->reachPosition(1499);
        fake->end();
        QVERIFY(p.screen->ended());
        const bool counts = p.screen->nextEpisodeSeconds() > 0;
        QCOMPARE(counts, next == "Dizi S01E03");
        if (counts) {
            QCOMPARE(p.screen->nextEpisodeSeconds(), 10);
            QVERIFY(p.screen->nextEpisodeText().contains(next));
        }
        if (cancel)
            QVERIFY(p.screen->handleKeyPress(Qt::Key_Right, false));
        p.advance(10'000);
        QTEST(p.screen->currentIndex(), "index");
        QCOMPARE(fake->url, QTest::currentDataTag() == QByteArray("next episode plays") ? "http://lab/e3"
                                                                                        : "http://lab/e2");
    }

    // The volume, the sound and the picture mode come back in the next player.
    void volumeAndPictureAreKept() {
        Opened p({entry("A", "Live", "http://lab/a")});
        p.screen->setVolumeLevel(0.3);
        p.screen->toggleMute();
        p.screen->cyclePictureMode();
        QCOMPARE(p.screen->pictureMode(), FullscreenPlayerScreen::Picture::Fill);
        QCOMPARE(p.fake()->pictureMode, PictureMode::Fill);
        p.screen->goBack();
        QTRY_VERIFY(!p.fx.currentAs<FullscreenPlayerScreen>());
        p.fx.context->routes().openPlayer({entry("B", "Live", "http://lab/b")}, 0, 0, {});
        auto* second = p.fx.currentAs<FullscreenPlayerScreen>();
        QVERIFY(second);
        auto* player = qobject_cast<test::FakePlayer*>(second->player());
        QCOMPARE(player->volume(), 30);
        QVERIFY(player->muted());
        QCOMPARE(player->pictureMode, PictureMode::Fill);
        QCOMPARE(second->pictureModeText(), "Doldur");
    }

    void badEntriesAndAutoPlay() {
        Opened none({entry("Nothing", "Movie", "")});
        QTRY_VERIFY(none.screen->hasError());
        QVERIFY(none.fx.players->made.isEmpty() || !none.fake());

        Opened paused({entry("Film", "Movie", "http://lab/f")}, 0, 0,
                      [](Preferences& prefs) { prefs.setBool(keys::kAutoPlay, false); });
        QVERIFY(paused.fake()->paused());
    }

    void leavingSavesThePosition() {
        Opened p({entry("Film", "Movie", "http://lab/f1")});
        p.fake()->knowDuration(3600);
        p.fake()->reachPosition(222);
        p.screen->goBack();
        QTRY_VERIFY(!p.fx.currentAs<FullscreenPlayerScreen>());
        QCOMPARE(resumePosition(p.fx.prefs(), urlHash(QStringLiteral("http://lab/f1"))), 222);
        const QList<QJsonObject> history = readWatchHistory(p.fx.prefs());
        QCOMPARE(history.first().value("name").toString(), "Film");
        // When, on the context's clock: a backup merge keeps the newer record.
        QCOMPARE(history.first().value("watchedAt").toInteger(), p.clock.nowMs());
        QTRY_COMPARE(p.fx.players->alive(), 0);
    }

    // A past programme from the channel's archive: asked for from its start,
    // played as a film (seeks, an end is an end), no resume position or
    // history of its own; "live" (Home) and a zap go back to live channels.
    void catchupProgramme() {
        ChannelEntry channel = entry("Haber", "Live", "http://lab/live/haber.ts");
        channel.setValues({{Field::Url, "http://lab/live/haber.ts"}, {Field::Type, "Live"}});
        channel.setValue(QStringLiteral("catchup"), QStringLiteral("shift"));
        channel.setValue(QStringLiteral("catchupDays"), QStringLiteral("3"));
        const QDateTime at(QDate(2026, 3, 1), QTime(20, 0)); // the fixture's now
        const EpgProgram news{"Akşam Haberleri", at.addSecs(-3 * 3600), at.addSecs(-2 * 3600), "Gündem"};
        const QList<ChannelEntry> list{channel, entry("Spor", "Live", "http://lab/live/spor.ts")};

        Opened p(list, 0, 0, {}, news);
        const QString address = QStringLiteral("http://lab/live/haber.ts?utc=%1&lutc=%2")
                                    .arg(news.start.toSecsSinceEpoch())
                                    .arg(at.toSecsSinceEpoch());
        QCOMPARE(p.fake()->url, address);
        QCOMPARE(p.screen->catchupUrl(), address);
        QVERIFY(p.screen->isCatchup() && p.screen->isOnDemand() && !p.screen->isLive());
        QCOMPARE(p.screen->title(), "Akşam Haberleri");
        QVERIFY(p.screen->catchupLine().startsWith("Haber"));
        QCOMPARE(p.screen->catchupLength(), 3600.0);
        p.fake()->knowDuration(3600);
        p.fake()->reachPosition(1200);
        p.screen->_savePosition();
        QCOMPARE(resumePosition(p.fx.prefs(), urlHash(address)), 0);
        QCOMPARE(resumePosition(p.fx.prefs(), urlHash(channel.url())), 0);

        // Home: the channel, live, in the same player.
        p.screen->_toggleOverlays(); // hidden overlays: the keys act on the picture
        QVERIFY(p.screen->handleKeyPress(Qt::Key_Home, false));
        QCOMPARE(p.fake()->url, "http://lab/live/haber.ts");
        QVERIFY(!p.screen->isCatchup() && p.screen->isLive());
        QCOMPARE(p.screen->title(), "Haber");
        QCOMPARE(p.fx.players->made.size(), 1);

        // A zap from a programme leaves it for the next channel, live.
        Opened z(list, 0, 0, {}, news);
        z.screen->_zap(1);
        QCOMPARE(z.fake()->url, "http://lab/live/spor.ts");
        QVERIFY(!z.screen->isCatchup());
        z.screen->_zap(-1);
        QCOMPARE(z.fake()->url, "http://lab/live/haber.ts"); // live, not the programme again

        // Older than the archive: the reason shows and nothing is asked for.
        const EpgProgram old{"Eski", at.addDays(-4), at.addDays(-4).addSecs(1800), {}};
        Opened o(list, 0, 0, {}, old);
        QVERIFY(o.screen->hasError());
        QVERIFY(!o.screen->errorText().isEmpty());
        QVERIFY(o.fx.players->made.isEmpty() || o.fake()->url.isEmpty());
        QVERIFY(readWatchHistory(p.fx.prefs()).isEmpty());
    }

    // What the browser hands the player: a series' episodes of every season,
    // a category's entries, the filter's titles, an entry played alone; the
    // start found by position among equal entries.
    void browserPlayLists() {
        Catalogue c;
        c.channels = {entry("Dizi S02E01", "Series", "http://lab/d21", "Diziler"),
                      entry("Dizi S01E01", "Series", "http://lab/d11", "Diziler"),
                      entry("Dizi S01E02", "Series", "http://lab/d12", "Diziler"),
                      entry("Kanal", "Live", "http://lab/k", "Haber"),
                      entry("Kanal", "Live", "http://lab/k", "Haber"), // the same line twice
                      entry("Basket", "Live", "http://lab/b", "Haber"),
                      entry("Spor", "Live", "http://lab/s", "Spor")};
        test::AppFixture fx;
        const auto openedPlayer = [&fx] { return fx.currentAs<FullscreenPlayerScreen>(); };
        const auto urls = [](const QList<ChannelEntry>& list) {
            QStringList out;
            for (const ChannelEntry& e : list)
                out << e.url();
            return out;
        };

        fx.context->routes().openBrowser(c, BrowseMode::Series);
        auto* series = fx.currentAs<MainContentScreen>();
        test::waitIdle(series);
        series->enterTitle(0);
        series->selectSeason("1");
        series->enterEpisode(1);
        QCOMPARE(urls(openedPlayer()->playList()),
                 QStringList({"http://lab/d21", "http://lab/d11", "http://lab/d12"}));
        QCOMPARE(openedPlayer()->startIndex(), 2);
        QCOMPARE(openedPlayer()->categories().size(), 1);
        openedPlayer()->goBack();
        series->goBack();

        fx.context->routes().openBrowser(c, BrowseMode::Live);
        auto* live = fx.currentAs<MainContentScreen>();
        test::waitIdle(live);
        // The second of two equal lines, chosen in the episode view, starts at its own place.
        live->activateTitle(0);
        live->enterEpisode(1);
        QCOMPARE(urls(openedPlayer()->playList()),
                 QStringList({"http://lab/k", "http://lab/k", "http://lab/b"}));
        QCOMPARE(openedPlayer()->startIndex(), 1);
        QCOMPARE(openedPlayer()->categories().size(), 2);
        QCOMPARE(openedPlayer()->categories().at(1).name, "Spor");
        openedPlayer()->goBack();
        // A filter: its titles of all categories.
        live->closeEpisodes();
        live->setSearchText("s");
        QTRY_COMPARE(live->searchQuery(), "s");
        live->enterTitle(live->titleList().indexOf("Spor"));
        QCOMPARE(urls(openedPlayer()->playList()), QStringList({"http://lab/b", "http://lab/s"}));
        QCOMPARE(openedPlayer()->startIndex(), 1);
        openedPlayer()->goBack();
        // An entry the list does not hold plays alone.
        live->_openFullscreen(entry("Dış", "Live", "http://lab/out"));
        QCOMPARE(urls(openedPlayer()->playList()), QStringList({"http://lab/out"}));
        QCOMPARE(openedPlayer()->startIndex(), 0);
    }

    // The preview: the latest selection wins and only its player lives;
    // paused for the full screen, playing again on return, gone with the browser.
    void previewLifetime() {
        Catalogue c;
        for (int i = 0; i < 5; ++i)
            c.channels << entry(QStringLiteral("K%1").arg(i), "Live", QStringLiteral("http://lab/k%1").arg(i),
                                "Haber");
        test::AppFixture fx;
        fx.context->routes().openSettings();
        fx.context->routes().openBrowser(c, BrowseMode::Live);
        auto* browser = fx.currentAs<MainContentScreen>();
        test::waitIdle(browser);
        for (int round = 0; round < 20; ++round)
            browser->activateTitle(round % 5);
        QTRY_COMPARE(fx.players->alive(), 1);
        QCOMPARE(fx.players->made.size(), 1); // the rows passed on the way made none
        auto* preview = qobject_cast<test::FakePlayer*>(browser->previewPlayer());
        QCOMPARE(preview->url, "http://lab/k4");
        preview->failWith("loading failed");
        QVERIFY(browser->previewError());
        browser->activateTitle(1);
        QVERIFY(!browser->previewError());
        QTRY_VERIFY(browser->previewPlayer());
        preview = qobject_cast<test::FakePlayer*>(browser->previewPlayer());
        browser->enterTitle(1);
        QVERIFY(preview->paused());
        fx.currentAs<FullscreenPlayerScreen>()->goBack();
        QTRY_COMPARE(fx.currentAs<MainContentScreen>(), browser);
        QVERIFY(!preview->paused());
        browser->goBack();
        QTRY_COMPARE(fx.players->alive(), 0);
    }
};

QTEST_MAIN(TestFullscreenPlayerScreen)
#include "tst_fullscreen_player_screen.moc"
