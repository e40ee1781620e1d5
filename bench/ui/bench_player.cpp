// The player: the time from the key that chooses an entry to the first frame
// drawn (Player::hasFrame), full screen and in the browser's preview, on the
// lab's HLS and MP4 streams; and the CPU share of the process while the lab's
// 720p clip plays with software decoding.
#include "benches.h"
#include "probes.h"

#include "browse/browser_models.h"
#include "browse/main_content_screen.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/stream_session.h"
#include "support/labserver.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace bench {

namespace {

using korvala::FullscreenPlayerScreen;
using korvala::MainContentScreen;
using korvala::Player;

// Distinct titles without digits, so the grouping reads no season or year.
const QStringList kWords = {"Bir",     "İki",    "Üç",       "Dört",     "Beş",     "Altı",
                            "Yedi",    "Sekiz",  "Dokuz",    "On",       "Onbir",   "Oniki",
                            "Onüç",    "Ondört", "Onbeş",    "Onaltı",   "Onyedi",  "Onsekiz",
                            "Ondokuz", "Yirmi",  "Yirmibir", "Yirmiiki", "Yirmiüç", "Yirmidört"};

// One kind of stream of the benchmark's playlist: a category of its own,
// each entry another address of the same stream (no resume point carries over).
struct Stream {
    QString name;     // in the tables
    QString mode;     // the dashboard tile's mode
    QString category; // the playlist's category
    QString title;    // titles are title + " " + word
    QString path;     // %1: the entry's number
};

const QList<Stream> kStreams = {
    {"HLS live window", "Live", "ÖLÇÜM HLS CANLI", "Canlı Yayın", "/hls/live/%1.m3u8"},
    {"HLS finished", "Live", "ÖLÇÜM HLS KAYIT", "Kayıt Yayın", "/media/hls/index.m3u8?n=%1"},
    {"MP4 320×180", "Movie", "Ölçüm Filmleri Küçük", "Küçük Film", "/media/film.mp4?n=%1"},
    {"MP4 1280×720", "Movie", "Ölçüm Filmleri Geniş", "Geniş Film", "/media/film720.mp4?n=%1"},
};

QString entryUrl(const korvala::test::LabServer& lab, const Stream& s, int n) {
    return lab.http(s.path.arg(900 + n)).toString();
}

// Writes the playlist: `perStream` entries of each stream.
bool writePlaylist(const QString& file, const korvala::test::LabServer& lab, int perStream) {
    QString text = QStringLiteral("#EXTM3U\n");
    for (const Stream& s : kStreams) {
        for (int n = 0; n < perStream; ++n)
            text += QStringLiteral("#EXTINF:-1 group-title=\"%1\",%2 %3\n%4\n")
                        .arg(s.category, s.title, kWords.value(n), entryUrl(lab, s, n));
    }
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0;
}

// The browser in the stream's mode with the stream's category selected.
bool openCategory(Window& w, const Stream& s) {
    MainContentScreen* b = w.browser();
    if (b && b->mode() != s.mode) {
        w.key(Qt::Key_Escape);
        if (!waitUntil([&] { return w.item(QStringLiteral("dashboardMain")) && !w.browser(); }, 10000))
            return false;
        b = nullptr;
    }
    if (!b) {
        if (!w.openBrowser(s.mode == QLatin1String("Live") ? QStringLiteral("liveTile")
                                                           : QStringLiteral("movieTile"),
                           60000))
            return false;
        b = w.browser();
    }
    const int row = b->categoryModel()->indexOf(s.category);
    if (row < 0 || !w.focus(QStringLiteral("category%1").arg(row)))
        return false;
    QTest::keyClick(&w.view, Qt::Key_Return);
    return b->selectedCategory() == s.category;
}

// Focuses the row of the middle panel that plays `url`.
bool focusEntry(Window& w, const QString& url) {
    MainContentScreen* b = w.browser();
    const auto& rows = b->titleModel()->rows();
    int row = -1;
    for (int i = 0; i < rows.size() && row < 0; ++i) {
        if (rows[i].entries && !rows[i].entries->isEmpty() && rows[i].entries->first().url() == url)
            row = i;
    }
    if (row < 0)
        return false;
    QQuickItem* list = w.item(b->isLive() ? QStringLiteral("liveList") : QStringLiteral("posterGrid"));
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 4 /* Contain */));
    QMetaObject::invokeMethod(list, "forceLayout");
    return w.focus((b->isLive() ? QStringLiteral("channel%1") : QStringLiteral("poster%1")).arg(row));
}

Player* currentPlayer(Window& w, bool fullscreen) {
    if (fullscreen) {
        FullscreenPlayerScreen* p = w.currentAs<FullscreenPlayerScreen>();
        return p ? p->player() : nullptr;
    }
    MainContentScreen* b = w.browser();
    return b ? b->previewPlayer() : nullptr;
}

bool playerFailed(Window& w, bool fullscreen) {
    if (fullscreen) {
        FullscreenPlayerScreen* p = w.currentAs<FullscreenPlayerScreen>();
        return p && p->hasError();
    }
    MainContentScreen* b = w.browser();
    return b && b->previewError();
}

// Times of one start, from the key press, and the interface thread's longest
// busy stretch meanwhile.
struct Start {
    double gap = 0;
    double gapCpu = 0;
    QJsonObject explained;
    double screen = -1; // full screen: the player screen is current
    double player = -1; // the player exists
    double height = -1; // mpv knows the picture's size (the first frame is decoded)
    double frame = -1;  // the first frame is drawn: hasFrame
    bool failed = false;
};

// Presses the key on the focused entry and waits for the first frame (at most limitMs).
Start startEntry(Window& w, bool fullscreen, int limitMs) {
    Start s;
    GapGauge gauge;
    BenchApplication::instance()->clearDeliveries();
    clearRenderTimings();
    gauge.start();
    const double t0 = now();
    QTest::keyClick(&w.view, fullscreen ? Qt::Key_Return : Qt::Key_Space);
    waitUntil(
        [&] {
            const double t = now() - t0;
            if (fullscreen && s.screen < 0 && w.currentAs<FullscreenPlayerScreen>())
                s.screen = t;
            Player* p = currentPlayer(w, fullscreen);
            if (p && s.player < 0)
                s.player = t;
            if (p && p->videoHeight() > 0 && s.height < 0)
                s.height = t;
            if (p && p->hasFrame() && s.frame < 0)
                s.frame = t;
            s.failed = playerFailed(w, fullscreen);
            return s.frame >= 0 || s.failed;
        },
        limitMs);
    gauge.stop();
    s.gap = gauge.longest();
    s.gapCpu = gauge.longestGap().cpu;
    if (s.gap >= 50)
        s.explained = explain(gauge.longestGap());
    return s;
}

// As a desktop user leaves: a click shows the overlays, a click on their back
// button leaves (Back with the overlays shown opens the category panel).
bool leaveFullscreen(Window& w) {
    auto* player = w.currentAs<korvala::FullscreenPlayerScreen>();
    if (!player)
        return false;
    if (!player->overlaysVisible())
        QTest::mouseClick(&w.view, Qt::LeftButton, {}, QPoint(w.view.width() / 2, w.view.height() / 3));
    QQuickItem* back = nullptr;
    if (!waitUntil(
            [&] {
                back = w.item(QStringLiteral("backButton"));
                return player->overlaysVisible() && back && back->isVisible() && back->opacity() == 1.0;
            },
            5000))
        return false;
    QTest::mouseClick(&w.view, Qt::LeftButton, {},
                      back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
    return waitUntil([&] { return w.browser() != nullptr; }, 10000);
}

} // namespace

int playerBench(const QStringList& args) {
    const int rounds = std::min(int(option(args, "--rounds", "7").toInt()), int(kWords.size()) / 2);
    const int limitMs = option(args, "--limit", "30").toInt() * 1000;
    korvala::test::LabServer lab;
    if (!lab.start())
        return fail(lab.errorString());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("streams.m3u"));
    if (!writePlaylist(file, lab, 2 * rounds))
        return fail("cannot write " + file);

    Window w(QUrl::fromLocalFile(file).toString());
    if (!w.waitDashboard(60000))
        return fail("the dashboard did not load");

    for (const bool fullscreen : {true, false}) {
        for (const Stream& stream : kStreams) {
            if (!openCategory(w, stream))
                return fail("cannot select the category " + stream.category);
            for (int r = 0; r < rounds; ++r) {
                const QString url = entryUrl(lab, stream, fullscreen ? r : rounds + r);
                if (!focusEntry(w, url))
                    return fail("no row plays " + url);
                runFor(300);
                const Start s = startEntry(w, fullscreen, limitMs);
                if (!s.explained.isEmpty())
                    printExplanation(stream.name + (fullscreen ? " full screen" : " preview"), s.explained);
                emitRecord({{"bench", "player"},
                            {"gap", qRound(s.gap)},
                            {"gapCpuMs", qRound(s.gapCpu)},
                            {"explained", s.explained},
                            {"stream", stream.name},
                            {"way", fullscreen ? "fullscreen" : "preview"},
                            {"round", r + 1},
                            {"screenMs", qRound(s.screen)},
                            {"playerMs", qRound(s.player)},
                            {"decodedMs", qRound(s.height)},
                            {"frameMs", qRound(s.frame)},
                            {"limitMs", limitMs},
                            {"renderLoop", qEnvironmentVariable("QSG_RENDER_LOOP", "default")},
                            {"failed", s.failed}});
                std::fprintf(stderr, "%s, %s, round %d: first frame after %.0f ms%s\n",
                             qPrintable(stream.name), fullscreen ? "full screen" : "preview", r + 1, s.frame,
                             s.failed ? " (failed)" : "");
                runFor(500);
                if (fullscreen && !leaveFullscreen(w))
                    return fail("the back button did not leave the player");
                runFor(300);
            }
        }
    }
    return 0;
}

// Moving along a list: the focus previews each row it stops on. From the key
// that moves the focus to the next row's first frame, with the browser's one
// preview player reused (as the program does) and with a new player for the
// row (the player released at the key), to show what the reuse is worth. The
// two alternate row by row, so a machine that gets busier weighs on both.
int previewWalkBench(const QStringList& args) {
    const int rows = std::min(int(option(args, "--rows", "10").toInt()), int(kWords.size()) / 2 - 1);
    const int limitMs = option(args, "--limit", "30").toInt() * 1000;
    korvala::test::LabServer lab;
    if (!lab.start())
        return fail(lab.errorString());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("streams.m3u"));
    if (!writePlaylist(file, lab, 2 * (rows + 1)))
        return fail("cannot write " + file);
    Window w(QUrl::fromLocalFile(file).toString());
    if (!w.waitDashboard(60000))
        return fail("the dashboard did not load");

    for (const Stream& stream : kStreams) {
        if (!openCategory(w, stream))
            return fail("cannot select the category " + stream.category);
        MainContentScreen* b = w.browser();
        const auto& model = b->titleModel()->rows();
        auto urlAt = [&](int row) {
            return row >= 0 && row < model.size() && model[row].entries && !model[row].entries->isEmpty()
                       ? model[row].entries->first().url()
                       : QString();
        };
        int firstRow = -1;
        for (int i = 0; i < model.size() && firstRow < 0; ++i) {
            if (urlAt(i) == entryUrl(lab, stream, 0))
                firstRow = i;
        }
        if (firstRow < 0 || !focusEntry(w, urlAt(firstRow)))
            return fail("no row plays " + entryUrl(lab, stream, 0));
        auto shows = [&](const QString& url) {
            Player* p = b->previewPlayer();
            return p && p->path() == url && p->hasFrame();
        };
        if (!waitUntil([&] { return shows(urlAt(firstRow)); }, limitMs))
            return fail("the first row's preview did not play: " + stream.name);
        for (int r = 1; r <= 2 * rows; ++r) {
            const bool fresh = r % 2 == 0;
            const QString url = urlAt(firstRow + r);
            if (url.isEmpty())
                return fail("the list ends before row " + QString::number(firstRow + r));
            runFor(700);
            GapGauge gauge;
            gauge.start();
            const double t0 = now();
            if (fresh)
                b->previewSession()->release();
            QTest::keyClick(&w.view, b->isLive() ? Qt::Key_Down : Qt::Key_Right);
            double opened = -1;
            const bool ok = waitUntil(
                [&] {
                    Player* p = b->previewPlayer();
                    if (opened < 0 && p && p->path() == url)
                        opened = now() - t0;
                    return shows(url) || b->previewError();
                },
                limitMs);
            const double frame = ok && shows(url) ? now() - t0 : -1;
            gauge.stop();
            emitRecord({{"bench", "previewWalk"},
                        {"stream", stream.name},
                        {"player", fresh ? "new" : "reused"},
                        {"row", r},
                        {"pathMs", qRound(opened)},
                        {"frameMs", qRound(frame)},
                        {"gap", qRound(gauge.longest())},
                        {"loadAverage", loadAverage()}});
            std::fprintf(stderr, "%s, %s player, row %d: first frame after %.0f ms\n",
                         qPrintable(stream.name), fresh ? "new" : "reused", r, frame);
        }
    }
    return 0;
}

int cpuBench(const QStringList& args) {
    const int seconds = option(args, "--seconds", "15").toInt();
    korvala::test::LabServer lab;
    if (!lab.start())
        return fail(lab.errorString());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("streams.m3u"));
    if (!writePlaylist(file, lab, 4))
        return fail("cannot write " + file);
    // Software decoding, as the switch in the player settings sets it.
    Window w(QUrl::fromLocalFile(file).toString(), [](korvala::Preferences& prefs) {
        prefs.setBool(QString::fromLatin1(korvala::keys::kHardwareAccel), false);
    });
    if (!w.waitDashboard(60000))
        return fail("the dashboard did not load");
    FrameCounter frames(&w.view);
    const Stream& hd = kStreams[3];
    const Stream& small = kStreams[2];
    if (!openCategory(w, hd))
        return fail("cannot select the category " + hd.category);

    struct Variant {
        QString name;
        const Stream* stream; // null: nothing plays
        int entry;
        bool fullscreen;
    };
    const QList<Variant> variants = {{"browser, nothing playing", nullptr, 0, false},
                                     {"720p full screen", &hd, 0, true},
                                     {"720p preview", &hd, 1, false},
                                     {"320×180 full screen", &small, 0, true}};
    for (const Variant& v : variants) {
        Player* player = nullptr;
        if (v.stream) {
            if (!openCategory(w, *v.stream) || !focusEntry(w, entryUrl(lab, *v.stream, v.entry)))
                return fail("cannot reach " + v.name);
            runFor(300);
            const Start s = startEntry(w, v.fullscreen, 30000);
            if (s.failed || s.frame < 0)
                return fail(v.name + " did not play");
            player = currentPlayer(w, v.fullscreen);
        }
        runFor(500);
        const double cpu0 = processCpuSeconds();
        const QMap<QString, double> threads0 = threadCpuSeconds();
        const double t0 = now();
        runFor(seconds * 1000);
        const double t1 = now();
        const double wall = (t1 - t0) / 1000;
        const double cpu = processCpuSeconds() - cpu0;
        const QMap<QString, double> threads1 = threadCpuSeconds();
        QJsonObject r{{"bench", "cpu"},
                      {"variant", v.name},
                      {"seconds", qRound(wall * 10) / 10.0},
                      {"cpuPercent", qRound(cpu / wall * 1000) / 10.0},
                      // The window's frames: a 25 frames/s picture needs 25 a second.
                      {"windowFps", qRound(frames.framesIn(t0, t1) / wall * 10) / 10.0},
                      {"renderLoop", qEnvironmentVariable("QSG_RENDER_LOOP", "default")},
                      {"threads", threadShares(threads0, threads1, wall)},
                      {"rssMb", qRound(residentMb())},
                      {"loadAverage", loadAverage()}};
        if (player) {
            r["stillPlaying"] = !player->paused() && player->hasFrame();
            r["position"] = qRound(player->position() * 10) / 10.0;
            for (const char* name : {"hwdec-current", "width", "height", "frame-drop-count",
                                     "decoder-frame-drop-count", "mistimed-frame-count", "estimated-vf-fps"})
                r[QString::fromLatin1(name)] = mpvProperty(player, name);
        }
        std::fprintf(stderr, "%s: %.1f %% of one core over %.1f s\n", qPrintable(v.name), cpu / wall * 100,
                     wall);
        emitRecord(r);
        if (v.stream && v.fullscreen && !leaveFullscreen(w))
            return fail("the back button did not leave the player");
        runFor(500);
    }
    return 0;
}

} // namespace bench
