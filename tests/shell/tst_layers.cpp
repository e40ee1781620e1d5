// The folders of app/ are layers: a file includes only its own folder and
// the folders below it. This reads every include and fails on one that runs
// against the order, so a screen that starts to construct another screen, or
// a store that reaches into the interface, is caught when it is written.
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What each folder may include besides itself. The screen folders sit side
// by side above ui/ (browse may use playback's stores and video); only the
// shell knows every screen.
const QHash<QString, QStringList>& allowed() {
    static const QStringList base{"platform", "i18n", "catalogue", "guide", "session", "ui"};
    static const QHash<QString, QStringList> table{
        {"platform", {}},
        {"i18n", {"platform"}},
        {"catalogue", {"platform", "i18n"}},
        {"guide", {"platform", "i18n", "catalogue"}},
        {"session", {"platform", "i18n", "catalogue", "guide"}},
        {"ui", {"platform", "i18n", "catalogue", "guide", "session"}},
        {"playback", base},
        {"browse", base + QStringList{"playback"}},
        {"profiles", base},
        {"settings", base},
        {"shell", base + QStringList{"playback", "browse", "profiles", "settings"}},
    };
    return table;
}

// "folder/file:line: #include ..." for each include against the order.
QStringList violations(const QString& appDir) {
    // (A raw string here would confuse moc's own preprocessor.)
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([a-z_0-9]+)/"));
    QStringList found;
    QDirIterator it(appDir, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(appDir).relativeFilePath(path);
        const QString folder = relative.section('/', 0, 0);
        if (!relative.contains('/'))
            continue;
        if (!allowed().contains(folder)) {
            found << relative + ": folder outside the layers";
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int line = 0;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine());
            ++line;
            const auto match = include.match(text);
            if (!match.hasMatch())
                continue;
            const QString target = match.captured(1);
            if (target != folder && !allowed().value(folder).contains(target))
                found << QStringLiteral("%1:%2: %3").arg(relative).arg(line).arg(text.trimmed());
        }
    }
    return found;
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT
private slots:
    void includesFollowTheLayers();
    void aWrongIncludeIsFound_data();
    void aWrongIncludeIsFound();
};

void TestLayers::includesFollowTheLayers() {
    const QStringList found = violations(QStringLiteral(KORVALA_SOURCE_DIR "/app"));
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

void TestLayers::aWrongIncludeIsFound_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("includes");
    QTest::addColumn<bool>("wrong");
    QTest::newRow("screen constructs a sibling screen") << "profiles/a.cpp"
                                                        << "browse/dashboard_screen.h" << true;
    QTest::newRow("store reaches into the interface") << "catalogue/a.cpp"
                                                      << "ui/screen.h" << true;
    QTest::newRow("platform uses the texts") << "platform/a.h"
                                             << "i18n/localisation.h" << true;
    QTest::newRow("unknown folder") << "extras/a.cpp"
                                    << "platform/log.h" << true;
    QTest::newRow("browse uses playback") << "browse/a.cpp"
                                          << "playback/watch_history.h" << false;
    QTest::newRow("shell knows every screen") << "shell/a.cpp"
                                              << "settings/settings_screen.h" << false;
    QTest::newRow("own folder") << "guide/a.cpp"
                                << "guide/epg_service.h" << false;
}

void TestLayers::aWrongIncludeIsFound() {
    QFETCH(QString, file);
    QFETCH(QString, includes);
    QFETCH(bool, wrong);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(file.section('/', 0, 0)));
    QFile f(root.filePath(file));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#pragma once\n  #  include \"" + includes.toUtf8() + "\"\n#include <QString>\n");
    f.close();
    QCOMPARE(violations(root.path()).size(), wrong ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
