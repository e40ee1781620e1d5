/*
 * Test helpers: a temporary data folder that KORVALA_DATA_DIR points at while it lives, paths and
 * bytes of fixtures under the source tree, one run of the built korvala-tool, and a screenshot
 * folder in the build tree. Source and build paths come from the compile-time macros
 * KORVALA_SOURCE_DIR and KORVALA_BUILD_DIR.
 */
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace korvala::test {

// The earlier value is saved before it is overwritten. m_dir is declared first, so the folder
// already exists when the body runs.
TempDataDir::TempDataDir() : m_oldEnv(qgetenv("KORVALA_DATA_DIR")) {
    qputenv("KORVALA_DATA_DIR", m_dir.path().toLocal8Bit());
}

TempDataDir::~TempDataDir() {
    // A saved value that is empty, whether the variable was unset or set to nothing, ends as
    // unset.
    if (m_oldEnv.isEmpty())
        qunsetenv("KORVALA_DATA_DIR");
    else
        qputenv("KORVALA_DATA_DIR", m_oldEnv);
}

QString fixturePath(const QString& name) {
    return QStringLiteral(KORVALA_SOURCE_DIR "/tests/fixtures/") + name;
}

QByteArray readFixture(const QString& name) {
    QFile f(fixturePath(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

ToolRun runTool(const QStringList& args, const QList<QPair<QString, QString>>& extraEnv, int timeoutMs) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : extraEnv)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVALA_BUILD_DIR "/korvala-tool"), args);
    ToolRun r;
    // On a timeout, status stays -1 and out and err stay empty. The QProcess destructor kills the
    // process that is still running.
    if (!p.waitForFinished(timeoutMs))
        return r;
    // A crash counts as -1, like a timeout.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString screenshotDir() {
    const QString dir = QStringLiteral(KORVALA_BUILD_DIR "/screenshots");
    // mkpath is harmless when the folder already exists, so each call can make sure it is there.
    QDir().mkpath(dir);
    return dir;
}

} // namespace korvala::test
