#include "support/testsupport.h"

#include <QDir>
#include <QQuickItem>

namespace korvala::test {

TempDataDir::TempDataDir() : m_oldEnv(qgetenv("KORVALA_DATA_DIR")) {
    qputenv("KORVALA_DATA_DIR", m_dir.path().toLocal8Bit());
}

TempDataDir::~TempDataDir() {
    if (m_oldEnv.isEmpty())
        qunsetenv("KORVALA_DATA_DIR");
    else
        qputenv("KORVALA_DATA_DIR", m_oldEnv);
}

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QString fixturePath(const QString& name) {
    return QStringLiteral(KORVALA_SOURCE_DIR "/tests/fixtures/") + name;
}

QString screenshotDir() {
    const QString dir = QStringLiteral(KORVALA_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

} // namespace korvala::test
