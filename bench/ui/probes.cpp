/*
 * Timing and process probes for the interface benchmarks, all stamped by one monotonic millisecond
 * clock, now(), so their times can be compared. BenchApplication times each event delivery on the
 * GUI thread. A message handler keeps the scene graph's render-loop timing lines. FrameCounter
 * records each frameSwapped, and GapGauge ticks every 10 ms to find stretches in which its thread
 * could not run. explain() joins one such stretch with the deliveries and render lines that
 * overlap it, and printExplanation writes the result to standard error; captureRenderTimings has
 * to run before render lines are kept. waitUntil and runFor spin nested event loops, and the rest
 * read CPU and memory figures from /proc.
 */
#include "probes.h"

#include "playback/mpv_player.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QQuickWindow>
#include <QThread>

#include <mpv/client.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace bench {

namespace {

// Function-local static, started on its first call, so time zero is the first use of now().
QElapsedTimer& clock() {
    static QElapsedTimer c = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return c;
}

// Event types with no enum key, such as user types, show as their number, e.g. "Timer → QTimer" or
// "1001 → Foo".
QString describe(QEvent::Type type, const char* className, const QString& objectName) {
    const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    QString text = typeName ? QString::fromLatin1(typeName) : QString::number(int(type));
    text += QStringLiteral(" → ") + QString::fromLatin1(className);
    if (!objectName.isEmpty())
        text += QStringLiteral(" \"") + objectName + QLatin1Char('"');
    return text;
}

// The message handler can run on whichever thread logs, so g_timings is only touched under this
// mutex.
QMutex g_timingMutex;
QList<QPair<double, QString>> g_timings;
QtMessageHandler g_previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Render-loop timing lines are stored with their now() time and not passed on, so they do not
    // reach standard error; every other message goes to the handler that was installed before.
    if (context.category && qstrcmp(context.category, "qt.scenegraph.time.renderloop") == 0) {
        QMutexLocker lock(&g_timingMutex);
        g_timings.append({now(), text});
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// The fields of /proc/.../stat after the command name.
QList<QByteArray> statFields(const QString& path, QByteArray* name = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = f.readAll();
    // The command name may itself hold spaces or ')', so the last ')' ends it; close + 2 skips ")
    // ", and the first field returned is the state.
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < 0)
        return {};
    if (name)
        *name = line.mid(open + 1, close - open - 1);
    return line.mid(close + 2).split(' ');
}

// The returned list starts at stat field 3, so field N is index N − 3: utime is index 11 and stime
// index 12; both are in clock ticks, and dividing by _SC_CLK_TCK gives seconds.
double cpuOf(const QList<QByteArray>& fields) {
    // After the name: state is field 3, utime field 14, stime field 15.
    if (fields.size() < 13)
        return 0;
    static const double tick = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / tick;
}

// CPU time of the calling thread, ms.
double threadCpuMs() {
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread, so GapGauge reads the CPU time of
    // the thread it ticks on.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Values in /proc/self/status are in kB: "VmRSS:   204800 kB" yields 204800 / 1024 = 200 MB; a
// missing key or an unreadable file yields 0.
double statusMb(const QByteArray& key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

} // namespace

// Milliseconds with nanosecond resolution, as a double.
double now() {
    return clock().nsecsElapsed() / 1e6;
}

// --- the gauge ---------------------------------------------------------------------

GapGauge::GapGauge() {
    // tick runs on the gauge's thread, so a stretch well over 10 ms between ticks means that
    // thread's event loop did not get to run.
    m_ticker.setInterval(10);
    connect(&m_ticker, &QTimer::timeout, this, &GapGauge::tick);
}

void GapGauge::start() {
    m_last = now();
    m_lastCpu = threadCpuMs();
    // Both records start as empty stretches at the start time, so any real tick replaces them.
    m_longest = m_busiest = {m_last, m_last, 0};
    m_long.clear();
    m_ticker.start();
}

void GapGauge::tick() {
    const double t = now();
    const double cpu = threadCpuMs();
    // Ticks at 100 and 160 ms, with the thread's CPU time going from 40 to 95 ms, give a 60 ms
    // stretch with 55 ms of CPU; it is longer than 25 ms, so it also goes into m_long.
    const Gap gap{m_last, t, cpu - m_lastCpu};
    if (gap.length() > m_longest.length())
        m_longest = gap;
    if (gap.cpu > m_busiest.cpu)
        m_busiest = gap;
    if (gap.length() > 25)
        m_long.append(gap);
    m_last = t;
    m_lastCpu = cpu;
}

void GapGauge::stop() {
    // The last tick closes the stretch from the previous tick to stop(), which a timeout would
    // otherwise never report.
    tick();
    m_ticker.stop();
}

// --- deliveries ----------------------------------------------------------------------

BenchApplication::BenchApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {
    now(); // the clock starts here at the latest
}

bool BenchApplication::notify(QObject* receiver, QEvent* event) {
    // Deliveries on other threads pass straight through; m_depth and m_deliveries are only used on
    // the GUI thread and are not locked.
    if (QThread::currentThread() != thread() || !receiver || !event)
        return QGuiApplication::notify(receiver, event);
    // Taken before: the receiver may be gone afterwards.
    const QEvent::Type type = event->type();
    const char* className = receiver->metaObject()->className();
    const QString objectName = receiver->objectName();
    const double start = now();
    // A handler that spins a nested loop, such as waitUntil, makes the deliveries inside it depth
    // 1 and deeper.
    const int depth = m_depth++;
    const bool handled = QGuiApplication::notify(receiver, event);
    --m_depth;
    const double ms = now() - start;
    // A 0.5 ms delivery is kept at depth 0 but dropped at depth 2; a 3 ms one is kept at any depth
    // below 8.
    if ((ms >= 3 && depth < 8) || (ms >= 0.2 && depth == 0))
        m_deliveries.append({start, ms, depth, type, className, objectName});
    return handled;
}

QString BenchApplication::Delivery::what() const {
    return describe(type, className, objectName);
}

// Keeps deliveries that overlap [from, to] at all; ordered by start, and an outer delivery comes
// before an inner one that starts at the same moment.
QList<BenchApplication::Delivery> BenchApplication::deliveriesIn(double from, double to) const {
    QList<Delivery> out;
    for (const Delivery& d : m_deliveries) {
        if (d.start < to && d.start + d.ms > from)
            out.append(d);
    }
    std::sort(out.begin(), out.end(), [](const Delivery& a, const Delivery& b) {
        return a.start != b.start ? a.start < b.start : a.depth < b.depth;
    });
    return out;
}

// --- render timings --------------------------------------------------------------------

void captureRenderTimings() {
    // The previous handler is kept so that all other messages still reach it.
    g_previousHandler = qInstallMessageHandler(messageHandler);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));
}

// Both ends are inclusive.
QList<QPair<double, QString>> renderTimingsIn(double from, double to) {
    QMutexLocker lock(&g_timingMutex);
    QList<QPair<double, QString>> out;
    for (const auto& t : std::as_const(g_timings)) {
        if (t.first >= from && t.first <= to)
            out.append(t);
    }
    return out;
}

void clearRenderTimings() {
    QMutexLocker lock(&g_timingMutex);
    // Assigning an empty list also gives back its memory, which zapMemory relies on before each
    // reading.
    g_timings = {};
}

// --- frames --------------------------------------------------------------------------------

FrameCounter::FrameCounter(QQuickWindow* window) {
    // DirectConnection runs the lambda on the thread that emits frameSwapped, which may be the
    // render thread; hence the mutex on m_times.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [this] {
            QMutexLocker lock(&m_mutex);
            m_times.append(now());
        },
        Qt::DirectConnection);
}

int FrameCounter::framesIn(double from, double to) const {
    QMutexLocker lock(&m_mutex);
    return int(
        std::count_if(m_times.cbegin(), m_times.cend(), [&](double t) { return t >= from && t <= to; }));
}

// The stretches before the first frame and after the last one count too: from 0 to 100 with frames
// at 20, 30 and 70 gives 20, 10, 40 and a 30 ms tail, so 40; with no frames the result is to −
// from.
double FrameCounter::longestIntervalIn(double from, double to) const {
    QMutexLocker lock(&m_mutex);
    double longest = 0;
    double last = from;
    for (double t : m_times) {
        if (t < from || t > to)
            continue;
        longest = std::max(longest, t - last);
        last = t;
    }
    return std::max(longest, to - last);
}

// m_times is filled in time order, so the first match is the earliest frame after t; -1 when there
// is none.
double FrameCounter::firstAfter(double t) const {
    QMutexLocker lock(&m_mutex);
    for (double f : m_times) {
        if (f > t)
            return f;
    }
    return -1;
}

// --- waiting -------------------------------------------------------------------------------

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    // A condition that already holds returns at once, with no event loop.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    // The condition is polled every 2 ms while events keep flowing; the single shot ends the loop
    // at the deadline, and the last check still counts a condition that came true just then.
    poll.setInterval(2);
    bool held = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) {
            held = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return held || condition();
}

// Runs the event loop rather than sleeping, so timers, input and rendering carry on during the
// wait.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// --- the process -----------------------------------------------------------------------------

double processCpuSeconds() {
    return cpuOf(statFields(QStringLiteral("/proc/self/stat")));
}

// Threads with the same name are summed into one entry.
QMap<QString, double> threadCpuSeconds() {
    QMap<QString, double> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QByteArray name;
        const QList<QByteArray> fields = statFields(tasks.filePath(tid + QStringLiteral("/stat")), &name);
        out[QString::fromUtf8(name)] += cpuOf(fields);
    }
    return out;
}

QJsonObject threadShares(const QMap<QString, double>& before, const QMap<QString, double>& after,
                         double wallSeconds) {
    QJsonObject out;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A thread missing from before counts from 0, and one gone from after is left out; 0.3 s
        // used over 15 s is 0.02 of a core, stored as qRound(20) / 10 = 2.0 percent, and anything
        // under 0.5 percent is dropped.
        const double used = it.value() - before.value(it.key());
        if (used / wallSeconds >= 0.005)
            out[it.key()] = qRound(used / wallSeconds * 1000) / 10.0;
    }
    return out;
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return QString::fromLatin1(f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray());
}

// Empty when the player is not an MpvPlayer or has no handle; the string mpv returns is freed with
// mpv_free after it is copied.
QString mpvProperty(korvala::Player* player, const char* name) {
    auto* mpv = qobject_cast<korvala::MpvPlayer*>(player);
    if (!mpv || !mpv->handle())
        return {};
    char* value = mpv_get_property_string(mpv->handle().get(), name);
    const QString text = value ? QString::fromUtf8(value) : QString();
    mpv_free(value);
    return text;
}

double residentMb() {
    return statusMb("VmRSS:");
}

// VmHWM is the peak resident size of the process so far.
double peakResidentMb() {
    return statusMb("VmHWM:");
}

// --- output ----------------------------------------------------------------------------------

void emitRecord(const QJsonObject& record) {
    // Flushed after each record, so a reader sees every line at once, even when the benchmark
    // fails later.
    std::fprintf(stdout, "%s\n", QJsonDocument(record).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

QJsonObject explain(const GapGauge::Gap& gap) {
    QJsonArray deliveries;
    // The outermost deliveries summed by kind: many short ones can fill a stretch too.
    QMap<QString, QPair<int, double>> outermost;
    double inDeliveries = 0;
    for (const auto& d : BenchApplication::instance()->deliveriesIn(gap.start, gap.end)) {
        if (d.depth == 0) {
            // Only the part inside the stretch counts: with a stretch from 100 to 160 ms, a 30 ms
            // delivery starting at 90 adds min(120, 160) − max(90, 100) = 20 ms; only depth 0 is
            // summed, so nested time is not counted twice.
            const double inside = std::min(d.start + d.ms, gap.end) - std::max(d.start, gap.start);
            auto& [count, total] = outermost[d.what()];
            ++count;
            total += inside;
            inDeliveries += inside;
        }
        // Any delivery of 3 ms or more, at any depth, is listed with its start relative to the
        // stretch.
        if (d.ms >= 3)
            deliveries.append(QJsonObject{{"at", qRound(d.start - gap.start)},
                                          {"ms", qRound(d.ms * 10) / 10.0},
                                          {"depth", d.depth},
                                          {"what", d.what()}});
    }
    QList<QPair<double, QString>> byTime;
    for (auto it = outermost.cbegin(); it != outermost.cend(); ++it)
        byTime.append({it.value().second, it.key()});
    // Kinds are sorted by their time inside the stretch, largest first, and the first six are
    // kept.
    std::sort(byTime.begin(), byTime.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QJsonArray kinds;
    for (qsizetype i = 0; i < byTime.size() && i < 6; ++i)
        kinds.append(QJsonObject{{"what", byTime[i].second},
                                 {"count", outermost[byTime[i].second].first},
                                 {"ms", qRound(byTime[i].first * 10) / 10.0}});
    QJsonArray frames;
    // Render lines up to 50 ms past the end of the stretch are included too.
    for (const auto& [t, line] : renderTimingsIn(gap.start, gap.end + 50))
        frames.append(QJsonObject{{"at", qRound(t - gap.start)}, {"line", line}});
    return {{"gap", qRound(gap.length())},
            {"threadCpuMs", qRound(gap.cpu)},
            {"inDeliveriesMs", qRound(inDeliveries)},
            {"outermost", kinds},
            {"deliveries", deliveries},
            {"renderLoop", frames}};
}

// Reads the keys that explain() writes; each delivery line is indented by two spaces per depth
// level.
void printExplanation(const QString& label, const QJsonObject& e) {
    std::fprintf(stderr, "  busy stretch of %d ms in %s (the thread's own CPU time in it: %d ms):\n",
                 e.value("gap").toInt(), qPrintable(label), e.value("threadCpuMs").toInt());
    std::fprintf(stderr, "    outermost deliveries (0.2 ms and more) fill %d ms of it:\n",
                 e.value("inDeliveriesMs").toInt());
    for (const QJsonValue& v : e.value("outermost").toArray()) {
        const QJsonObject k = v.toObject();
        std::fprintf(stderr, "      %4d × %-60s %6.1f ms\n", k.value("count").toInt(),
                     qPrintable(k.value("what").toString()), k.value("ms").toDouble());
    }
    for (const QJsonValue& v : e.value("deliveries").toArray()) {
        const QJsonObject d = v.toObject();
        std::fprintf(stderr, "    +%4d ms %*s%6.1f ms  %s\n", d.value("at").toInt(),
                     2 * d.value("depth").toInt(), "", d.value("ms").toDouble(),
                     qPrintable(d.value("what").toString()));
    }
    for (const QJsonValue& v : e.value("renderLoop").toArray()) {
        const QJsonObject f = v.toObject();
        std::fprintf(stderr, "    +%4d ms  [frame] %s\n", f.value("at").toInt(),
                     qPrintable(f.value("line").toString()));
    }
}

} // namespace bench
