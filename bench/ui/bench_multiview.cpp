// The multi-view with four slots of the lab's 1280×720 live stream, decoded in
// software: the process's CPU share (and per thread) and its peak memory; then
// one slot on an address that fails, so it reconnects every 4 s, while the
// other three play on: the interface thread's longest busy stretch meanwhile,
// the window's frames and how far the other slots' pictures moved.
#include "benches.h"
#include "probes.h"

#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/multi_view_screen.h"
#include "support/labserver.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace bench {

namespace {

using korvala::ChannelEntry;
using korvala::MultiViewScreen;
using Field = ChannelEntry::Field;

ChannelEntry live(const QString& name, const QString& url) {
    // An entry of type Live in the Lab category.
    return ChannelEntry{{Field::Name, name},
                        {Field::Url, url},
                        {Field::Category, QStringLiteral("Lab")},
                        {Field::Type, "Live"}};
}

// Counts as playing once the slot's player exists, has drawn a frame and is more than 0.5 s into
// the stream.
bool playing(MultiViewScreen* s, int slot) {
    korvala::Player* p = s->slotAt(slot)->player();
    return p && p->hasFrame() && p->position() > 0.5;
}

} // namespace

int multiViewBench(const QStringList& args) {
    const int seconds = option(args, "--seconds", "15").toInt();
    korvala::test::LabServer lab;
    if (!lab.start())
        return fail(lab.errorString());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("slots.m3u"));
    // Index 0 to 3: the four working HD streams; index 4: the address that answers 404.
    QList<ChannelEntry> channels;
    for (int i = 1; i <= 4; ++i)
        channels << live(QStringLiteral("HD %1").arg(i),
                         lab.http(QStringLiteral("/stream/hd/%1.ts").arg(i)).toString());
    channels << live(QStringLiteral("Kırık"), lab.http(QStringLiteral("/status/404")).toString());
    {
        QFile m3u(file);
        if (!m3u.open(QIODevice::WriteOnly))
            return fail("cannot write " + file);
        m3u.write("#EXTM3U\n");
        for (const ChannelEntry& e : std::as_const(channels))
            m3u.write(
                QStringLiteral("#EXTINF:-1 group-title=\"Lab\",%1\n%2\n").arg(e.name(), e.url()).toUtf8());
    }
    // Software decoding, as the switch in the player settings sets it.
    Window w(QUrl::fromLocalFile(file).toString(), [](korvala::Preferences& prefs) {
        prefs.setBool(QString::fromLatin1(korvala::keys::kHardwareAccel), false);
    });
    if (!w.waitDashboard(60000))
        return fail("the dashboard did not load");
    FrameCounter frames(&w.view);
    // The catalogue holds all five channels, the failing one among them.
    korvala::Catalogue catalogue;
    catalogue.channels = channels;
    w.context->routes().openMultiView(catalogue);
    auto* screen = w.currentAs<MultiViewScreen>();
    if (!screen)
        return fail("the multi-view did not open");
    // The first four entries go into the four slots; the failing entry is kept for later.
    screen->setSlotCount(4);
    for (int i = 0; i < 4; ++i)
        screen->setSlotEntry(i, channels.at(i));
    if (!waitUntil(
            [&] {
                return playing(screen, 0) && playing(screen, 1) && playing(screen, 2) && playing(screen, 3);
            },
            60000))
        return fail("the four slots did not all play");
    // Two more seconds once all four play, before the measurement starts.
    runFor(2000);

    // Four slots playing.
    const double cpu0 = processCpuSeconds();
    const QMap<QString, double> threads0 = threadCpuSeconds();
    const double t0 = now();
    runFor(seconds * 1000);
    const double t1 = now();
    const double wall = (t1 - t0) / 1000;
    const double cpu = processCpuSeconds() - cpu0;
    const QMap<QString, double> threads1 = threadCpuSeconds();
    QJsonArray slotInfo;
    for (int i = 0; i < 4; ++i) {
        korvala::Player* p = screen->slotAt(i)->player();
        // Width and height are joined as text: "1280×720".
        slotInfo.append(QJsonObject{{"hwdec", mpvProperty(p, "hwdec-current")},
                                    {"size", mpvProperty(p, "width") + "×" + mpvProperty(p, "height")},
                                    {"dropped", mpvProperty(p, "frame-drop-count")},
                                    {"decoderDropped", mpvProperty(p, "decoder-frame-drop-count")},
                                    {"playing", playing(screen, i)}});
    }
    QJsonObject four{{"bench", "multiview"},
                     {"phase", "four"},
                     {"seconds", qRound(wall * 10) / 10.0},
                     {"cpuPercent", qRound(cpu / wall * 1000) / 10.0},
                     {"windowFps", qRound(frames.framesIn(t0, t1) / wall * 10) / 10.0},
                     {"threads", threadShares(threads0, threads1, wall)},
                     {"slots", slotInfo},
                     {"rssMb", qRound(residentMb())},
                     {"peakMb", qRound(peakResidentMb())},
                     {"loadAverage", loadAverage()}};
    std::fprintf(stderr, "four 720p slots: %.1f %% of one core, peak %.0f MB\n", cpu / wall * 100,
                 peakResidentMb());
    emitRecord(four);

    // Slot 3 on a failing address: it reconnects every 4 s (three times, then
    // the error view) while the other three play.
    // How far the other pictures moved: their positions sampled every 200 ms,
    // forward steps summed (the lab's live stream loops, so its position jumps
    // back now and then).
    QList<double> last(3, -1), moved(3, 0);
    QTimer sampler;
    sampler.setInterval(200);
    QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] {
        for (int i = 0; i < 3; ++i) {
            korvala::Player* p = screen->slotAt(i)->player();
            const double pos = p ? p->position() : -1;
            // Only forward steps under 2 s count: 10.0 to 10.2 adds 0.2, while a loop back from
            // 30.0 to 0.5 adds nothing. A missing player samples as -1, so the next step is not
            // counted.
            if (last[i] >= 0 && pos > last[i] && pos - last[i] < 2)
                moved[i] += pos - last[i];
            last[i] = pos;
        }
    });
    sampler.start();
    GapGauge gauge;
    BenchApplication::instance()->clearDeliveries();
    clearRenderTimings();
    gauge.start();
    const double r0 = now();
    // Slot 3 switches to the failing entry; r0 marks that switch.
    screen->setSlotEntry(3, channels.at(4));
    // The result is not checked here; the record's `error` field shows whether the error view
    // came.
    waitUntil([&] { return screen->slotAt(3)->hasError(); }, 30000);
    const double r1 = now();
    runFor(1000);
    gauge.stop();
    // The frame and sampling span runs from the switch to one second past the error.
    const double r2 = now();
    sampler.stop();
    QJsonArray othersMoved;
    for (int i = 0; i < 3; ++i)
        othersMoved.append(qRound(moved[i] * 10) / 10.0);
    QJsonObject reconnect{{"bench", "multiview"},
                          {"phase", "reconnecting"},
                          {"untilErrorMs", qRound(r1 - r0)},
                          {"error", screen->slotAt(3)->hasError()},
                          {"gap", qRound(gauge.longest())},
                          {"gapCpuMs", qRound(gauge.longestGap().cpu)},
                          {"mostCpuMs", qRound(gauge.busiestGap().cpu)},
                          {"longGaps", int(gauge.longGaps().size())},
                          {"frames", frames.framesIn(r0, r2)},
                          {"windowFps", qRound(frames.framesIn(r0, r2) / ((r2 - r0) / 1000) * 10) / 10.0},
                          {"longestBetweenFramesMs", qRound(frames.longestIntervalIn(r0, r2))},
                          {"othersMovedSeconds", othersMoved},
                          {"wallSeconds", qRound((r2 - r0) / 100) / 10.0},
                          {"loadAverage", loadAverage()}};
    // Stretches of 30 ms or more are printed and put into the record.
    if (gauge.longest() >= 30) {
        const QJsonObject e = explain(gauge.longestGap());
        printExplanation(QStringLiteral("multi-view reconnecting"), e);
        reconnect["explained"] = e;
    }
    emitRecord(reconnect);
    w.nav()->pop(); // closing releases every player
    // One second more after the pop, before the bench returns.
    runFor(1000);
    return 0;
}

} // namespace bench
