#pragma once

#include <QObject>
#include <QString>

class QProcess;

namespace korvala {

class AddressScrambler;
class Clock;
class ClockTimer;
class Preferences;

// The demo catalogue for people without a subscription: starts the local lab
// (tools/lab/lab.py, or the script named by KORVALA_LAB_SCRIPT) on 127.0.0.1
// and stores three profiles that point at it: the demo playlist (active), the
// demo Xtream Codes account, and a Turkish playlist saved in Windows-1254 whose
// guide is in ISO-8859-9. The lab ends with the program.
//
// The lab's first start makes its media (half a minute on a slow machine), so
// starting never blocks: the window is up meanwhile, and ready() or failed()
// comes from the event loop.
class DemoSource : public QObject {
    Q_OBJECT
public:
    explicit DemoSource(const Clock& clock, QObject* parent = nullptr);
    ~DemoSource() override;

    // Starts the lab; ready() once it announces its addresses, failed() when
    // it cannot start, ends first, or stays silent for timeoutMs.
    void start(const QString& workDir, qint64 timeoutMs = 120000);
    QString httpBase() const { return m_http; }

    // Writes the demo profiles into prefs (the context's own preferences, so
    // nothing it holds in memory goes stale).
    void storeProfiles(Preferences& prefs, const AddressScrambler& scrambler) const;

    static QString labScript();

signals:
    void ready();
    // detail names what went wrong and where the lab's log is.
    void failed(const QString& detail);

private:
    void readLines();
    void fail(const QString& detail);

    const Clock& m_clock;
    QProcess* m_process = nullptr;
    ClockTimer* m_timeout = nullptr;
    QString m_workDir;
    QString m_http;
    bool m_done = false;
};

} // namespace korvala
