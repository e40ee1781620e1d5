/*
 * Runs the lab script under python3 as a child process and turns what happens into one outcome.
 * ready() fires when a stdout line carries an http address; failed() fires on a missing script, a
 * failed start, an early exit or a timeout. m_done makes the first outcome final: readLines() and
 * fail() both check it, so later events are dropped, such as the finished signal that follows
 * kill(). storeProfiles() belongs after ready(), since every profile address it writes is built
 * from m_http.
 */
#include "shell/demo_source.h"

#include "catalogue/profile_source.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

namespace korvala {

namespace {
const QString kTag = QStringLiteral("[Demo]");
}

DemoSource::DemoSource(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

// The lab goes down with this object: it is asked to terminate, then killed if it has not exited
// within two seconds, and the wait blocks meanwhile.
DemoSource::~DemoSource() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(2000))
            m_process->kill();
    }
}

QString DemoSource::labScript() {
    // A non-empty environment variable wins; otherwise the path comes from the KORVALA_LAB_SCRIPT
    // macro, fixed when the program is built.
    const QString fromEnv = QString::fromLocal8Bit(qgetenv("KORVALA_LAB_SCRIPT"));
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStringLiteral(KORVALA_LAB_SCRIPT);
}

void DemoSource::start(const QString& workDir, qint64 timeoutMs) {
    m_workDir = workDir;
    const QString script = labScript();
    if (!QFileInfo::exists(script)) {
        // Reported from the event loop, like every other outcome, so the
        // caller may connect after start().
        QTimer::singleShot(
            0, this, [this, script] { fail(QStringLiteral("Test laboratuvarı bulunamadı: ") + script); });
        return;
    }
    // The work folder must exist before lab.log can be opened in it; mkpath also succeeds when the
    // folder is already there.
    QDir().mkpath(workDir);
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Only stdout is read for the address; stderr goes to lab.log, the file each failure message
    // points at.
    m_process->setStandardErrorFile(workDir + QStringLiteral("/lab.log"));
    connect(m_process, &QProcess::readyReadStandardOutput, this, &DemoSource::readLines);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("Test laboratuvarı başlatılamadı: ") + m_process->errorString());
    });
    // Any exit before an address arrives counts as failure, even with code 0; after ready(),
    // fail() returns at once, so a later exit is silent.
    connect(m_process, &QProcess::finished, this, [this](int code) {
        fail(QStringLiteral("Test laboratuvarı kapandı (çıkış kodu %1, ayrıntılar: %2/lab.log)")
                 .arg(code)
                 .arg(m_workDir));
    });
    // The timeout runs on the injected clock; readLines() or fail() stops it, so it fires only
    // when nothing else has decided first.
    m_timeout = new ClockTimer(m_clock, this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &ClockTimer::timeout, this, [this] {
        fail(QStringLiteral("Test laboratuvarı yanıt vermedi (ayrıntılar: %1/lab.log)").arg(m_workDir));
    });
    // Armed before the process starts, so the limit also covers a slow first start while the lab
    // makes its media.
    m_timeout->start(timeoutMs);
    m_process->start(QStringLiteral("python3"),
                     {script, QStringLiteral("--work-dir"), workDir, QStringLiteral("--stdin-lifetime")});
}

void DemoSource::readLines() {
    // canReadLine() lets through only whole lines; a partial one waits for the next readyRead. A
    // line that is not JSON gives an empty object and no http value, so it is skipped like any
    // line without an address. The first line with an address sets m_done, and the loop ends.
    while (!m_done && m_process->canReadLine()) {
        const QJsonObject info = QJsonDocument::fromJson(m_process->readLine()).object();
        const QString http = info.value(QStringLiteral("http")).toString();
        if (http.isEmpty())
            continue;
        m_http = http;
        m_done = true;
        m_timeout->stop();
        logLine(kTag, QStringLiteral("Demo kaynağı hazır: ") + m_http);
        emit ready();
    }
}

void DemoSource::fail(const QString& detail) {
    // Several sources can report: kill() below raises finished, which calls back here and stops at
    // this check.
    if (m_done)
        return;
    m_done = true;
    // m_timeout and m_process are still null when the script was missing, because start() returned
    // before making them.
    if (m_timeout)
        m_timeout->stop();
    logLine(kTag, detail);
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->kill();
    emit failed(detail);
}

void DemoSource::storeProfiles(Preferences& prefs, const AddressScrambler& scrambler) const {
    ProfileStore store(prefs, scrambler);
    // Built from m_http, so ready() must have come first; each run writes the current port into
    // all three profiles.
    const QString playlist = m_http + QStringLiteral("/m3u/small.m3u");
    const QString xtream =
        ProfileSource::xtream(m_http, QStringLiteral("demo"), QStringLiteral("demo")).toString();
    // The lab's port changes from run to run: the demo profiles are written anew.
    store.write({ProfileRecord{QStringLiteral("Demo"),
                               playlist,
                               QString::number(kProfileIcons[0].codePoint),
                               profileColorText(0),
                               {},
                               {}},
                 ProfileRecord{QStringLiteral("Demo Xtream"),
                               xtream,
                               QString::number(kProfileIcons[6].codePoint),
                               profileColorText(3),
                               {},
                               {}},
                 ProfileRecord{QStringLiteral("Demo Windows-1254"),
                               m_http + QStringLiteral("/m3u/cp1254.m3u"),
                               QString::number(kProfileIcons[2].codePoint),
                               profileColorText(5),
                               {},
                               {}}});
    // The small playlist becomes the active profile, matched by its address.
    store.setActiveUrl(playlist);
}

} // namespace korvala
