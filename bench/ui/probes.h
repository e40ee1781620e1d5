#pragma once

// What the interface benchmarks measure from outside the program: the
// interface thread's busy stretches, the event deliveries that filled them,
// the scene graph's frame timings, swapped frames, and the process's CPU
// time and memory from /proc.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QQuickWindow;

namespace korvala {
class Player;
}

namespace bench {

// Milliseconds on one clock shared by every probe, from the program's start.
double now();

// The interface thread's longest busy stretch, measured as korvala-tool's
// --gaps measures it (tools/korvala-tool/busy_gauge.h): a 10 ms timer records
// the longest time between two ticks (or between start and the first tick).
// It also keeps where each stretch over 25 ms lay and how much CPU time the
// thread itself used in it (the rest it waited: for a core, or blocked on the
// render thread), to explain it afterwards.
class GapGauge : public QObject {
public:
    struct Gap {
        double start = 0;
        double end = 0;
        double cpu = 0; // CPU time the interface thread itself used in it, ms
        double length() const { return end - start; }
    };

    GapGauge();
    void start();
    // Stops; the stretch up to now counts as well.
    void stop();
    double longest() const { return m_longest.length(); }
    Gap longestGap() const { return m_longest; }
    // The stretch in which the thread itself used the most CPU time: the
    // interface thread's own work, whatever the machine's load.
    Gap busiestGap() const { return m_busiest; }
    const QList<Gap>& longGaps() const { return m_long; }

private:
    void tick();

    QTimer m_ticker;
    double m_last = 0;
    double m_lastCpu = 0;
    Gap m_longest;
    Gap m_busiest;
    QList<Gap> m_long;
};

// The application with a watch on every event delivered on the interface
// thread: deliveries of 3 ms and more, and every outermost one of 0.2 ms and
// more, are kept with their nesting depth, event type and receiver, so a long
// busy stretch can be explained.
class BenchApplication : public QGuiApplication {
public:
    struct Delivery {
        double start = 0;
        double ms = 0;
        int depth = 0;
        QEvent::Type type = QEvent::None;
        const char* className = "";
        QString objectName;
        QString what() const;
    };

    BenchApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    static BenchApplication* instance() { return static_cast<BenchApplication*>(qApp); }
    // Deliveries that overlap [from, to], outermost first within each start.
    QList<Delivery> deliveriesIn(double from, double to) const;
    void clearDeliveries() { m_deliveries = {}; }

private:
    int m_depth = 0;
    QList<Delivery> m_deliveries;
};

// The scene graph's own frame timings (the logging category
// qt.scenegraph.time.renderloop): each line with the time it was written.
void captureRenderTimings();
QList<QPair<double, QString>> renderTimingsIn(double from, double to);
void clearRenderTimings();

// Frames the window swapped, with their times (counted on the render thread).
class FrameCounter {
public:
    explicit FrameCounter(QQuickWindow* window);
    int framesIn(double from, double to) const;
    // The longest time between two frames swapped in [from, to].
    double longestIntervalIn(double from, double to) const;
    // The time of the first frame after t, or a negative number.
    double firstAfter(double t) const;

private:
    mutable QMutex m_mutex;
    QList<double> m_times;
};

// Runs the event loop until the condition holds (checked every 2 ms) or the
// time is up; true when it holds. Unlike QTest::qWaitFor it never sleeps
// between turns, so a busy gauge sees the thread as free while it waits.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);
// Runs the event loop for that long.
void runFor(int ms);

// CPU seconds (user + system) of the whole process, from /proc/self/stat.
double processCpuSeconds();
// CPU seconds per thread name (/proc/self/task/*/stat), threads of one name summed.
QMap<QString, double> threadCpuSeconds();
// Each thread name's share of one core between two readings of
// threadCpuSeconds (% of one core; names under 0.5 % left out).
QJsonObject threadShares(const QMap<QString, double>& before, const QMap<QString, double>& after,
                         double wallSeconds);
// /proc/loadavg as it reads.
QString loadAverage();
// One of mpv's properties as text, read directly from the library ("" when
// the player is none or not libmpv's).
QString mpvProperty(korvala::Player* player, const char* name);
// Resident memory now and its peak so far, in MB (/proc/self/status).
double residentMb();
double peakResidentMb();

// One JSON object per line on standard output.
void emitRecord(const QJsonObject& record);
// Explains a busy stretch: the deliveries and frame timings inside it.
QJsonObject explain(const GapGauge::Gap& gap);
// The explanation as readable lines on standard error.
void printExplanation(const QString& label, const QJsonObject& explanation);

} // namespace bench
