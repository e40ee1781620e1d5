// The full-screen player's keys: zapping (Channel Down to the address mpv
// plays and to the next channel's first frame drawn) on the lab's 320×180 and
// 1280×720 live streams, and how long mpv takes to report what a key asked
// for (Enter: pause; L: speed 2; Arrow Right: time-pos 30 s on) on a film.
// With --changes N: memory instead, N channel changes on a --beat (ms) of
// 2 s, resident memory after each change.
#include "benches.h"
#include "probes.h"

#include "platform/clock.h"
#include "playback/fullscreen_player_screen.h"
#include "support/labserver.h"
#include "ui/app_context.h"
#include "ui/routes.h"

#include <QTest>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace bench {

namespace {

using korvala::ChannelEntry;
using korvala::FullscreenPlayerScreen;
using korvala::Player;
using Field = ChannelEntry::Field;

// Builds a channel with a fixed category; the type decides how the player treats it: "Live" for
// the zapped channels, "Movie" for the film.
ChannelEntry liveEntry(const QString& name, const QString& type, const QString& url) {
    return ChannelEntry{{Field::Name, name},
                        {Field::Url, url},
                        {Field::Category, QStringLiteral("Ölçüm")},
                        {Field::Type, type}};
}

// Takes the list by value, so the sort leaves the caller's list alone; {5, 1, 3, 9} sorts to {1,
// 3, 5, 9}, and with n = 4 the result is (3 + 5) / 2 = 4; an empty list prints as -1.
double median(QList<double> values) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// {12.34, 8.9} with 1 decimal gives "8.9 to 12.3"; an empty list gives a dash, so a key that was
// never reported still has its row.
QString range(const QList<double>& values, int decimals = 0) {
    if (values.isEmpty())
        return QStringLiteral("–");
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 to %2").arg(*lo, 0, 'f', decimals).arg(*hi, 0, 'f', decimals);
}

// The window with its own clock, so the overlays hide when moved on.
struct PlayerWindow {
    // Declared before w, so it is built first and destroyed after the window that the options
    // point it to; it only moves when advanceMs is called.
    korvala::FixedClock clock{QDateTime::currentDateTime()};
    std::unique_ptr<korvala::test::AppWindow> w;
    PlayerWindow() {
        korvala::AppOptions options;
        options.clock = &clock;
        // Started with no profile and no profile address; the player is opened directly through
        // the routes.
        w = std::make_unique<korvala::test::AppWindow>(QList<korvala::ProfileRecord>{}, QString(), options);
    }
    // Null while the current screen is not the full-screen player, which is why player() and every
    // caller check it.
    FullscreenPlayerScreen* screen() const { return w->currentAs<FullscreenPlayerScreen>(); }
    Player* player() const { return screen() ? screen()->player() : nullptr; }
    // True once the current player has drawn a frame; false after limitMs.
    bool waitFrame(int limitMs) {
        return waitUntil([this] { return player() && player()->hasFrame(); }, limitMs);
    }
    // Overlays hidden, so the arrows reach the player.
    void hideOverlays() {
        // Moves the app's clock 4 s on, then runs the event loop for 400 ms so that the screen
        // acts on the new time.
        clock.advanceMs(4000);
        runFor(400);
    }
};

// Zapping on a beat for a long while: what does each channel change leave
// behind? Resident memory is read just before each change, so the stream of
// the change before has played for a whole beat.
int zapMemory(const korvala::test::LabServer& lab, int changes, int beatMs, int limitMs) {
    // Memory mode of the benchmark: one window, one list and one reading per change.
    PlayerWindow pw;
    if (!QTest::qWaitForWindowExposed(&pw.w->view))
        return fail(QStringLiteral("no window"));
    // With changes = 150 the list holds 151 entries, /stream/live/500.ts to 650.ts: entry 0 opens,
    // and each press moves one entry down.
    QList<ChannelEntry> list;
    // A distinct address for every change (Channel Down stops at the list's end).
    for (int i = 0; i <= changes; ++i)
        list.append(liveEntry(QStringLiteral("Kanal %1").arg(i), QStringLiteral("Live"),
                              lab.http(QStringLiteral("/stream/live/%1.ts").arg(500 + i)).toString()));
    // Opens the player at the list's first entry.
    pw.w->context->routes().openPlayer(list, 0, 0, {});
    if (!pw.waitFrame(limitMs))
        return fail(QStringLiteral("no first frame"));
    QList<double> rss;
    QList<double> heap; // what malloc has handed out and not taken back
    int framed = 0;
    for (int i = 1; i <= changes; ++i) {
        // Kept so that the wait counts a frame only after the address has changed, and not the old
        // channel's frame still showing.
        const QString before = pw.player() ? pw.player()->path() : QString();
        pw.w->key(Qt::Key_ChannelDown);
        const double t0 = now();
        // Waits at most one beat; a change without a frame by then counts as not drawn, with
        // frameMs -1.
        const bool drawn = waitUntil(
            [&] { return pw.player() && pw.player()->path() != before && pw.player()->hasFrame(); }, beatMs);
        framed += drawn ? 1 : 0;
        const double frameMs = drawn ? now() - t0 : -1;
        // Fills the rest of the beat: a frame after 700 ms on a 2000 ms beat leaves 1300 ms; a
        // wait that used the whole beat gives a negative difference, which max clamps to 0.
        runFor(std::max(0, beatMs - int(now() - t0)));
        // The benchmark's own probes keep a record of every event and frame:
        // dropped, so that only the program's memory is measured.
        BenchApplication::instance()->clearDeliveries();
        clearRenderTimings();
        // uordblks is the heap in use in malloc's arenas and hblkhd the bytes in mmapped blocks;
        // their sum is shown in MiB.
        const struct mallinfo2 m = mallinfo2();
        rss.append(residentMb());
        heap.append(double(m.uordblks + m.hblkhd) / (1024 * 1024));
        emitRecord({{"bench", "zapMemory"},
                    {"change", i},
                    {"rssMb", rss.last()},
                    {"heapMb", heap.last()},
                    {"frameMs", frameMs},
                    {"path", pw.player() ? pw.player()->path() : QString()}});
    }
    // A readable table on standard error, next to the JSON records on standard output.
    std::fprintf(stderr, "\n| channel change | resident memory | heap in use |\n|---|---|---|\n");
    // rss.at(i − 1) is change i; with changes = 100 the rows are 1, 10, 30, 60, 90 and 100, with
    // changes = 5 they are 1 and 5, and with 1 just 1, since removeIf drops anything at or past
    // the last change before it is added once.
    QList<int> shown = {1, 10, 30, 60, 90, 120, 150};
    shown.removeIf([&](int i) { return i >= changes; });
    shown.append(changes);
    for (int i : shown)
        std::fprintf(stderr, "| %d | %.1f MB | %.1f MB |\n", i, rss.at(i - 1), heap.at(i - 1));
    // Needs 60 changes so that index 29 exists and the divisor is at least 30: 210 MB at the 30th
    // change and 222 MB at the 150th give +12.0 MB and 12 × 1024 / 120 ≈ 102 KB a change.
    if (changes >= 60) {
        const double grown = rss.last() - rss.at(29);
        std::fprintf(
            stderr,
            "\n30th to %dth change: %+.1f MB (%.0f KB a change); peak %.1f MB; %d of %d changes drew "
            "a frame within the beat\n",
            changes, grown, grown * 1024 / (changes - 30), peakResidentMb(), framed, changes);
    }
    return 0;
}

} // namespace

int zapBench(const QStringList& args) {
    // 0 changes, the default, selects the latency tables; --limit is given in seconds and turned
    // into ms.
    const int changes = option(args, "--changes", "0").toInt();
    const int rounds = option(args, "--rounds", "7").toInt();
    const int limitMs = option(args, "--limit", "30").toInt() * 1000;
    korvala::test::LabServer lab;
    if (!lab.start())
        return fail(lab.errorString());
    // With --changes only the memory run happens, and the latency tables are skipped.
    if (changes > 0)
        return zapMemory(lab, changes, option(args, "--beat", "2000").toInt(), limitMs);

    std::fprintf(
        stderr, "| stream | Channel Down → mpv plays the next address, median | range | → first frame drawn, "
                "median | range | longest busy stretch, median (largest) |\n|---|---|---|---|---|---|\n");
    // Each kind gets its own window and list, so one stream's player state does not carry over
    // into the next.
    const QList<QPair<QString, QString>> kinds = {
        {QStringLiteral("live 320×180 `/stream/live/N.ts`"), QStringLiteral("/stream/live/%1.ts")},
        {QStringLiteral("live 1280×720 `/stream/hd/N.ts`"), QStringLiteral("/stream/hd/%1.ts")},
        {QStringLiteral("HLS live window `/hls/live/N.m3u8`"), QStringLiteral("/hls/live/%1.m3u8")}};
    for (const auto& [name, path] : kinds) {
        PlayerWindow pw;
        if (!QTest::qWaitForWindowExposed(&pw.w->view))
            return fail(QStringLiteral("no window"));
        QList<ChannelEntry> list;
        // rounds + 1 entries, addresses 300 to 300 + rounds: round i presses Channel Down the i-th
        // time and expects entry i.
        for (int i = 0; i <= rounds; ++i)
            list.append(liveEntry(QStringLiteral("Kanal %1").arg(i), QStringLiteral("Live"),
                                  lab.http(path.arg(300 + i)).toString()));
        pw.w->context->routes().openPlayer(list, 0, 0, {});
        if (!pw.waitFrame(limitMs))
            return fail(QStringLiteral("%1: no first frame").arg(name));
        QList<double> taken, drawn, gaps;
        for (int i = 1; i <= rounds; ++i) {
            // One second of play before each press, so the current channel is running when it is
            // left.
            runFor(1000);
            const QString next = list.at(i).url();
            // Measures the longest stretch in which the GUI thread could not tick during this zap.
            GapGauge gauge;
            gauge.start();
            const double t0 = now();
            double tPath = -1;
            double tFrame = -1;
            pw.w->key(Qt::Key_ChannelDown);
            // The condition is polled every 2 ms, and the tPath < 0 and tFrame < 0 guards keep
            // only the first moment the address matched and the first moment it also had a frame.
            waitUntil(
                [&] {
                    Player* p = pw.player();
                    if (p && p->path() == next && tPath < 0)
                        tPath = now() - t0;
                    if (p && p->path() == next && p->hasFrame() && tFrame < 0)
                        tFrame = now() - t0;
                    // A screen error also ends the wait; it leaves tFrame at -1, and the round
                    // then fails.
                    return tFrame >= 0 || (pw.screen() && pw.screen()->hasError());
                },
                limitMs);
            gauge.stop();
            if (tFrame < 0)
                return fail(QStringLiteral("%1: zap %2 drew no frame").arg(name).arg(i));
            taken.append(tPath);
            drawn.append(tFrame);
            gaps.append(gauge.longest());
            emitRecord({{"bench", "zap"},
                        {"stream", name},
                        {"round", i},
                        {"path_ms", tPath},
                        {"frame_ms", tFrame},
                        {"gap_ms", gauge.longest()}});
        }
        // Prints medians and ranges for this stream kind, with the largest busy stretch in
        // brackets.
        std::fprintf(stderr, "| %s | %.0f ms | %s | %.0f ms | %s | %.0f ms (%.0f) |\n", qPrintable(name),
                     median(taken), qPrintable(range(taken)), median(drawn), qPrintable(range(drawn)),
                     median(gaps), *std::max_element(gaps.begin(), gaps.end()));
        // Flushed so each row shows up even when a later stream kind fails.
        std::fflush(stderr);
    }

    // Keys on a film: until mpv reports the change.
    PlayerWindow pw;
    if (!QTest::qWaitForWindowExposed(&pw.w->view))
        return fail(QStringLiteral("no window"));
    // A one-entry list with the "Movie" type, so the keys act on a film.
    pw.w->context->routes().openPlayer(
        {liveEntry(QStringLiteral("Film"), QStringLiteral("Movie"), lab.http("/media/film.mp4").toString())},
        0, 0, {});
    if (!pw.waitFrame(limitMs))
        return fail(QStringLiteral("film: no first frame"));
    QList<double> pauseMs, speedMs, seekMs;
    for (int i = 0; i < rounds; ++i) {
        Player* p = pw.player();
        // Each round starts from 2 s and waits until playback runs below 3 s, so the seek has
        // taken effect before any key is timed.
        p->seekTo(2);
        p->play();
        waitUntil([&] { return !p->paused() && p->position() < 3; }, 5000);
        pw.hideOverlays();
        // Enter counts from the key until paused() reports true.
        double t0 = now();
        QTest::keyClick(&pw.w->view, Qt::Key_Return);
        if (waitUntil([&] { return p->paused(); }, 5000))
            pauseMs.append(now() - t0);
        pw.hideOverlays();
        // Taken while paused: the seek counts once the position is at least 29 s further on, which
        // leaves 1 s of slack on the 30 s step.
        const double from = p->position();
        t0 = now();
        QTest::keyClick(&pw.w->view, Qt::Key_Right);
        if (waitUntil([&] { return p->position() >= from + 29; }, 5000))
            seekMs.append(now() - t0);
        // Resumes and goes back to 2 s, so L is pressed during normal playback.
        p->play();
        waitUntil([&] { return !p->paused(); }, 5000);
        p->seekTo(2);
        t0 = now();
        QTest::keyClick(&pw.w->view, Qt::Key_L);
        // Compared exactly with 2.0, which is how the speed is expected to be reported.
        if (waitUntil([&] { return p->speed() == 2.0; }, 5000))
            speedMs.append(now() - t0);
        QTest::keyClick(&pw.w->view, Qt::Key_Return); // ends fast forward
        waitUntil([&] { return p->speed() == 1.0; }, 5000);
        pw.clock.advanceMs(1000); // the next Arrow Right is a first press again
    }
    std::fprintf(stderr, "\n| key on the 320×180 film | mpv reports, median | range |\n|---|---|---|\n");
    std::fprintf(stderr, "| Enter → `pause` yes | %.1f ms | %s |\n", median(pauseMs),
                 qPrintable(range(pauseMs, 1)));
    std::fprintf(stderr, "| L → `speed` 2 | %.1f ms | %s |\n", median(speedMs),
                 qPrintable(range(speedMs, 1)));
    std::fprintf(stderr, "| Arrow Right → `time-pos` 30 s on (paused) | %.1f ms | %s |\n", median(seekMs),
                 qPrintable(range(seekMs, 1)));
    // Only the medians go into the record, with -1 for a key that was never reported.
    emitRecord({{"bench", "keys"},
                {"pause_ms", median(pauseMs)},
                {"speed_ms", median(speedMs)},
                {"seek_ms", median(seekMs)}});
    return 0;
}

} // namespace bench
