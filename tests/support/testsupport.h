#pragma once

#include <QString>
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

// Folder where tests write screenshots for a person to look at.
QString screenshotDir();

} // namespace korvala::test
