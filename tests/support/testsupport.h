#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QQuickItem;

namespace korvala::test {

// A fresh data folder for one test, removed afterwards. KORVALA_DATA_DIR
// points at it while it lives.
class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldEnv;
};

// The first item named `name` in the visual tree below root (popups
// included: they live under the window's overlay), or null.
QQuickItem* findItem(QQuickItem* root, const QString& name);

// Source-tree path of a test fixture: tests/fixtures/<name>.
QString fixturePath(const QString& name);

// The bytes of a fixture; stops the test program when it is missing.
QByteArray readFixture(const QString& name);

// One run of the built korvala-tool.
struct ToolRun {
    int status = -1; // exit status; -1 when it crashed or did not finish in time
    QByteArray out;
    QByteArray err;
};
// Runs korvala-tool with args; extraEnv adds variables to the environment.
ToolRun runTool(const QStringList& args, const QList<QPair<QString, QString>>& extraEnv = {},
                int timeoutMs = 120000);

// Folder where tests write screenshots for a person to look at.
QString screenshotDir();

} // namespace korvala::test
