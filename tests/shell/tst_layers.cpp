// The folders of app/ are layers: a file includes only its own folder and
// the folders below it. This reads every include and fails on one that runs
// against the order, so a screen that starts to construct another screen, or
// a store that reaches into the interface, is caught when it is written. The
// views follow the same order: a QML file uses the types (QML files and C++
// classes made QML types) of its own folder and the folders below it.
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

// The QML types of the program and the folder of each: every Name.qml, and
// every C++ class marked QML_ELEMENT (or named by QML_NAMED_ELEMENT).
QHash<QString, QString> qmlTypeFolders(const QString& appDir) {
    static const QRegularExpression classLine(QStringLiteral("^\\s*class\\s+(\\w+)\\b"));
    static const QRegularExpression named(QStringLiteral("QML_NAMED_ELEMENT\\((\\w+)\\)"));
    QHash<QString, QString> types;
    QDirIterator it(appDir, {"*.qml", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString folder = QDir(appDir).relativeFilePath(path).section('/', 0, 0);
        if (path.endsWith(".qml")) {
            types.insert(QFileInfo(path).completeBaseName(), folder);
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QString lastClass;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine());
            if (const auto m = classLine.match(text); m.hasMatch())
                lastClass = m.captured(1);
            else if (const auto n = named.match(text); n.hasMatch())
                types.insert(n.captured(1), folder);
            else if (text.contains(QLatin1String("QML_ELEMENT")) && !lastClass.isEmpty())
                types.insert(lastClass, folder);
        }
    }
    return types;
}

// "folder/View.qml:line: Type (folder)" for each type a view uses against the order.
QStringList viewViolations(const QString& appDir) {
    // Every capitalised word outside texts and comments that names one of
    // the program's types is a use (an object, a property's type, an enum,
    // an attached object, a cast).
    static const QRegularExpression word(QStringLiteral("\\b([A-Z]\\w*)\\b"));
    static const QRegularExpression quoted(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'\\\\]|\\\\.)*'"));
    const QHash<QString, QString> types = qmlTypeFolders(appDir);
    QStringList found;
    QDirIterator it(appDir, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(appDir).relativeFilePath(path);
        const QString folder = relative.section('/', 0, 0);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int line = 0;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine());
            ++line;
            QString code = text;
            code.replace(quoted, QStringLiteral("\"\""));
            if (const qsizetype comment = code.indexOf(QLatin1String("//")); comment >= 0)
                code.truncate(comment);
            auto matches = word.globalMatch(code);
            while (matches.hasNext()) {
                const QString type = matches.next().captured(1);
                const QString owner = types.value(type);
                if (!owner.isEmpty() && owner != folder && !allowed().value(folder).contains(owner))
                    found << QStringLiteral("%1:%2: %3 (%4)").arg(relative).arg(line).arg(type, owner);
            }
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
    void viewsUseTypesOfTheLayers();
    void aWrongTypeIsFound_data();
    void aWrongTypeIsFound();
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

void TestLayers::viewsUseTypesOfTheLayers() {
    const QStringList found = viewViolations(QStringLiteral(KORVALA_SOURCE_DIR "/app"));
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

void TestLayers::aWrongTypeIsFound_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("wrong");
    // settings/View.qml against types of profiles/ (a sibling), ui/ (below)
    // and browse/ (a sibling, C++).
    QTest::newRow("a sibling's view as an object") << "    Field {" << true;
    QTest::newRow("a sibling's view, no blank") << "Field{" << true;
    QTest::newRow("a sibling's screen as a property type")
        << "    required property BrowseScreen screen" << true;
    QTest::newRow("a sibling's enum") << "    x: BrowseScreen.Live" << true;
    QTest::newRow("a sibling's type in a cast") << "    y: (a as BrowseScreen).z" << true;
    QTest::newRow("a lower view") << "    Chip {" << false;
    QTest::newRow("Qt's own") << "    Rectangle {" << false;
    QTest::newRow("in a comment") << "    // Field {" << false;
    QTest::newRow("in a text") << "    text: \"Field\"" << false;
}

void TestLayers::aWrongTypeIsFound() {
    QFETCH(QString, line);
    QFETCH(bool, wrong);
    QTemporaryDir root;
    for (const char* folder : {"settings", "profiles", "ui", "browse"})
        QVERIFY(QDir(root.path()).mkpath(folder));
    const auto write = [&](const QString& file, const QByteArray& text) {
        QFile f(root.filePath(file));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    QVERIFY(write("profiles/Field.qml", "Item {}\n"));
    QVERIFY(write("ui/Chip.qml", "Item {}\n"));
    QVERIFY(write("browse/browse_screen.h",
                  "class BrowseScreen : public Screen {\n    Q_OBJECT\n    QML_ELEMENT\n};\n"));
    QVERIFY(write("settings/View.qml", "import QtQuick\nItem {\n" + line.toUtf8() + "\n}\n"));
    QCOMPARE(viewViolations(root.path()).size(), wrong ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
