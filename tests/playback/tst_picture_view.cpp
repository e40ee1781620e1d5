// What a person sees of a playing stream, read from screenshots of the real
// window (real libmpv, the lab's media and their marker): the full-screen
// player and the multi-view's slots show the chosen stream the right way
// up, and a film's subtitle sits at the bottom of its picture, readable.
// Screenshots go to the build folder.
#include "playback/fullscreen_player_screen.h"
#include "playback/multi_view_screen.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/labserver.h"
#include "support/picture_check.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/player.h"
#include "ui/routes.h"

#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

ChannelEntry entry(const QString& name, const QString& type, const QString& url) {
    return test::entry(name, type, "Lab", url);
}

// Letters and digits only, lower case: the recogniser may read quotes and
// dashes as other marks.
QString plain(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

bool showsStream(const test::PictureReading& r, const QString& code) {
    return r.upright() && r.code == code;
}

} // namespace

class TestPictureView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
        // The English subtitle's lines, as the lab wrote them.
        QFile srt(m_lab.workDir() + "/media/sub_eng.srt");
        QVERIFY(srt.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(srt.readAll()).split('\n')) {
            static const QRegularExpression counterOrTime(R"(^\d+$|-->)");
            if (!line.trimmed().isEmpty() && !counterOrTime.match(line).hasMatch())
                m_englishLines << plain(line);
        }
        QCOMPARE(m_englishLines.size(), 10);
    }

    void fullScreenShowsTheChosenStreamUpright_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mediaFile");
        QTest::newRow("mp4 film") << "/media/film.mp4"
                                  << "Movie"
                                  << "film.mp4";
        QTest::newRow("live ts") << "/stream/live/5.ts"
                                 << "Live"
                                 << "live.ts";
        QTest::newRow("hls live") << "/hls/live/1005.m3u8"
                                  << "Live"
                                  << "hls/index.m3u8";
        QTest::newRow("720p live ts") << "/stream/hd/2.ts"
                                      << "Live"
                                      << "live720.ts";
    }
    void fullScreenShowsTheChosenStreamUpright() {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QFETCH(QString, mediaFile);
        const QString code = m_lab.pictureCode(mediaFile);
        QVERIFY(!code.isEmpty());
        test::AppWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->routes().openPlayer({entry("Lab", type, m_lab.http(path).toString())}, 0, 0, {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->overlaysVisible(), 10000);
        // Once the overlays have faded out, nothing covers the picture: both
        // bands show whole.
        const auto whole = [&code](const test::PictureReading& r) {
            return showsStream(r, code) && r.topRed == r.samples && r.bottomBlue == r.samples;
        };
        QImage shot;
        const test::PictureReading r = test::waitForPicture(w.item("videoView"), whole, 10000, &shot);
        shot.save(test::screenshotDir() + "/picture_fullscreen_" +
                  QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".png");
        QVERIFY2(whole(r), qPrintable(r.describe() + ", wanted code " + code));
        QCOMPARE(r.picture, QRect(0, 0, shot.width(), shot.height())); // 16:9 fills the window
        QVERIFY2(r.subtitle.isEmpty(), qPrintable(r.describe()));
    }

    // film.mkv with subtitles off, then with the English ones: the line is at
    // the bottom of the picture and reads as one of the film's lines.
    void fullScreenSubtitleAtTheBottomReadable() {
        test::AppWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->routes().openPlayer({entry("Lab Film", "Movie", m_lab.http("/media/film.mkv").toString())},
                                       0, 0, {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 20000);
        Player* player = screen->player();
        QTRY_VERIFY(player->subtitleTracks().size() == 2);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->overlaysVisible(), 10000);
        const QString code = m_lab.pictureCode("film.mkv");
        QImage shot;
        test::PictureReading r = test::waitForPicture(
            w.item("videoView"), [&](const test::PictureReading& r) { return showsStream(r, code); }, 10000,
            &shot);
        QVERIFY2(showsStream(r, code), qPrintable(r.describe()));
        // Subtitles off (the film's first track is flagged as its default, so
        // mpv shows it by itself): no line on the picture over more than one cue.
        player->setSubtitleTrack("no");
        QTRY_COMPARE(player->subtitleId(), QStringLiteral("no"));
        r = test::waitForPicture(
            w.item("videoView"), [](const test::PictureReading& r) { return !r.subtitle.isEmpty(); }, 4500);
        QVERIFY2(r.subtitle.isEmpty(), qPrintable(r.describe()));

        QString english;
        for (const SubtitleTrack& track : player->subtitleTracks()) {
            if (track.language == "eng")
                english = track.id;
        }
        QVERIFY(!english.isEmpty());
        player->setSubtitleTrack(english);
        // A cue lasts 3 s of every 4.
        r = test::waitForPicture(
            w.item("videoView"), [](const test::PictureReading& r) { return !r.subtitle.isEmpty(); }, 12000,
            &shot);
        shot.save(test::screenshotDir() + "/picture_fullscreen_subtitle.png");
        QVERIFY2(!r.subtitle.isEmpty(), qPrintable(r.describe()));
        QVERIFY2(showsStream(r, code), qPrintable(r.describe()));
        QVERIFY2(r.subtitleLow(), qPrintable(r.describe()));
        if (!test::canReadText())
            QSKIP("tesseract is not installed: the subtitle's text is not read");
        const QString text = test::readText(shot, r.subtitle);
        QVERIFY2(m_englishLines.contains(plain(text)), qPrintable("read: " + text));
    }

    // Two slots, two streams: each shows its own, upright; the film's
    // subtitle sits low in its slot.
    void multiViewSlotsShowTheirOwnStreams() {
        test::AppWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        Catalogue catalogue;
        catalogue.channels << entry("Lab Film", "Movie", m_lab.http("/media/film.mkv").toString())
                           << entry("Lab HLS", "Live", m_lab.http("/hls/live/1003.m3u8").toString());
        w.context->routes().openMultiView(catalogue);
        auto* s = w.currentAs<MultiViewScreen>();
        QVERIFY(s);
        s->setSlotEntry(0, catalogue.channels.at(0));
        s->setSlotEntry(1, catalogue.channels.at(1));
        for (int slot : {0, 1})
            QTRY_VERIFY_WITH_TIMEOUT(s->slotAt(slot)->player() && s->slotAt(slot)->player()->hasFrame(),
                                     20000);
        Player* film = s->slotAt(0)->player();
        QTRY_VERIFY(film->subtitleTracks().size() == 2);
        for (const SubtitleTrack& track : film->subtitleTracks()) {
            if (track.language == "eng")
                film->setSubtitleTrack(track.id);
        }

        // The slot's controls (white on black at its bottom) hide after a while.
        QTRY_VERIFY_WITH_TIMEOUT(!s->controlsVisible(), 10000);
        const QString codes[] = {m_lab.pictureCode("film.mkv"), m_lab.pictureCode("hls/index.m3u8")};
        QImage shot;
        for (int slot : {0, 1}) {
            const test::PictureReading r = test::waitForPicture(
                w.item(QStringLiteral("slotVideo%1").arg(slot)),
                [&](const test::PictureReading& r) { return showsStream(r, codes[slot]); }, 10000, &shot);
            QVERIFY2(showsStream(r, codes[slot]),
                     qPrintable(QStringLiteral("slot %1: %2").arg(slot).arg(r.describe())));
        }
        const test::PictureReading r = test::waitForPicture(
            w.item("slotVideo0"), [](const test::PictureReading& r) { return !r.subtitle.isEmpty(); }, 12000,
            &shot);
        shot.save(test::screenshotDir() + "/picture_multiview.png");
        QVERIFY2(r.subtitleLow(), qPrintable(r.describe()));
        if (!test::canReadText())
            QSKIP("tesseract is not installed: the subtitle's text is not read");
        const QString text = test::readText(shot, r.subtitle);
        QVERIFY2(m_englishLines.contains(plain(text)), qPrintable("read: " + text));
    }

private:
    test::LabServer m_lab;
    QStringList m_englishLines;
};

QTEST_MAIN(TestPictureView)
#include "tst_picture_view.moc"
