#include "shell/demo_source.h"

#include "catalogue/profile_source.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace korvala {

namespace {
const QString kTag = QStringLiteral("[Demo]");
}

DemoSource::DemoSource(QObject* parent) : QObject(parent) {}

DemoSource::~DemoSource() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(2000))
            m_process->kill();
    }
}

QString DemoSource::labScript() {
    const QString fromEnv = QString::fromLocal8Bit(qgetenv("KORVALA_LAB_SCRIPT"));
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStringLiteral(KORVALA_LAB_SCRIPT);
}

bool DemoSource::start(const QString& workDir, int timeoutMs) {
    const QString script = labScript();
    if (!QFileInfo::exists(script)) {
        logLine(kTag, QStringLiteral("Test laboratuvarı bulunamadı: ") + script);
        return false;
    }
    QDir().mkpath(workDir);
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardErrorFile(workDir + QStringLiteral("/lab.log"));
    m_process->start(QStringLiteral("python3"),
                     {script, QStringLiteral("--work-dir"), workDir, QStringLiteral("--stdin-lifetime")});
    if (!m_process->waitForStarted(5000)) {
        logLine(kTag, QStringLiteral("Test laboratuvarı başlatılamadı: ") + m_process->errorString());
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs && m_process->state() == QProcess::Running) {
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(250))
            continue;
        const QJsonObject info = QJsonDocument::fromJson(m_process->readLine()).object();
        m_http = info.value(QStringLiteral("http")).toString();
        if (!m_http.isEmpty()) {
            logLine(kTag, QStringLiteral("Demo kaynağı hazır: ") + m_http);
            return true;
        }
    }
    logLine(kTag, QStringLiteral("Test laboratuvarı yanıt vermedi (ayrıntılar: %1/lab.log)").arg(workDir));
    return false;
}

void DemoSource::storeProfiles(const QString& dataDir, const AddressScrambler& scrambler) const {
    Preferences prefs(dataDir);
    ProfileStore store(prefs, scrambler);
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
    store.setActiveUrl(playlist);
}

} // namespace korvala
