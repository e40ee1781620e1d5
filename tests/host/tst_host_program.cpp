// The real program, started as a user starts it: the Linux host reaches the
// application library only through the engine interface. Keys come from
// outside (xdotool, through the X server's test extension), so the window
// must really be shown and focused.
#include "support/app_fixture.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace korvala;

namespace {

const QString kProgram = QStringLiteral(KORVALA_BUILD_DIR "/korvala_iptv_player");

QString xdotool(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The program's visible window, once it is there.
QString waitForWindow(QProcess& program) {
    QString id;
    (void)QTest::qWaitFor(
        [&] {
            id = xdotool({"search", "--onlyvisible", "--name", "^Korvala IPTV Player$"}).section('\n', 0, 0);
            return !id.isEmpty() || program.state() != QProcess::Running;
        },
        20000);
    return id;
}

void keys(const QString& window, const QStringList& names) {
    for (const QString& name : names) {
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", name});
        QTest::qWait(1000); // the dialog opens and takes the focus meanwhile, also on a busy machine
    }
}

} // namespace

class TestHostProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void showsTheFirstScreenAndLeavesThroughTheExitDialog();
    void refusesAnEmptyDataFolder();
};

void TestHostProgram::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed (scripts/setup installs it)");
    QVERIFY2(QFile::exists(kProgram), qPrintable(kProgram));
}

void TestHostProgram::showsTheFirstScreenAndLeavesThroughTheExitDialog() {
    test::TempDataDir dir;
    test::storeProfiles(
        dir.path(),
        {{"Aile", "http://127.0.0.1:9/aile/list.m3u", "61858", "43A047", "", {}},
         {"Benim", "http://127.0.0.1:9/benim/get.php", "57388", "E53935", _hashPin("4321"), {}}},
        "http://127.0.0.1:9/benim/get.php");
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(kProgram, {"--data-dir", dir.path()});
    QVERIFY(program.waitForStarted());
    const QString window = waitForWindow(program);
    QVERIFY2(!window.isEmpty(), "no visible window");

    // Placed where the host put it, at its logical size.
    const QString geometry = xdotool({"getwindowgeometry", window});
    QVERIFY2(geometry.contains("Geometry: 1280x720"), qPrintable(geometry));

    // Escape asks before leaving; "no" (the focused answer) keeps the program.
    keys(window, {"Escape", "Return"});
    QTest::qWait(1000);
    QCOMPARE(program.state(), QProcess::Running);
    // Escape, then "yes": the program ends with 0.
    keys(window, {"Escape", "Right", "Return"});
    QVERIFY2(program.state() == QProcess::NotRunning || program.waitForFinished(15000),
             "the program did not end after the exit dialog");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QByteArray output = program.readAll();
    QVERIFY2(output.contains("[TV] isTvMode=false"), output.constData());
}

void TestHostProgram::refusesAnEmptyDataFolder() {
    QProcess program;
    program.start(kProgram, {"--data-dir", ""});
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(program.readAllStandardError().contains("--data-dir"));
}

QTEST_MAIN(TestHostProgram)
#include "tst_host_program.moc"
