// korvala-tool load, run as a user runs it against the lab.
#include "support/labserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = korvala::test::ToolRun;

Run runTool(const QStringList& args, const QString& dataDir) {
    return korvala::test::runTool(QStringList{QStringLiteral("load")} + args,
                                  {{QStringLiteral("KORVALA_DATA_DIR"), dataDir}});
}

} // namespace

class TestLoadTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void printsCatalogue();
    void summary_data();
    void summary();
    void failure_data();
    void failure();
    void cacheDir();

private:
    korvala::test::LabServer m_lab;
    korvala::test::TempDataDir m_data;
};

void TestLoadTool::initTestCase() {
    QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
}

void TestLoadTool::printsCatalogue() {
    const Run r = runTool({m_lab.http(QStringLiteral("/m3u/small.m3u")).toString()}, m_data.path());
    QCOMPARE(r.status, 0);
    QJsonParseError error;
    const QJsonObject doc = QJsonDocument::fromJson(r.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.value(QStringLiteral("epgUrl")).toString(),
             m_lab.http(QStringLiteral("/epg/guide.xml")).toString());
    const QJsonArray channels = doc.value(QStringLiteral("channels")).toArray();
    QCOMPARE(channels.size(), 102);
    const QJsonObject first = channels.first().toObject();
    // The seven fields of a live channel, and the User-Agent its #EXTVLCOPT line names.
    QCOMPARE(first.keys().size(), 8);
    QCOMPARE(first.value(QStringLiteral("type")).toString(), QStringLiteral("Live"));
    QCOMPARE(first.value(QStringLiteral("userAgent")).toString(),
             QStringLiteral("Mozilla/5.0 (Korvala Lab)"));
}

void TestLoadTool::summary_data() {
    QTest::addColumn<QString>("address");
    QTest::addRow("xtream") << m_lab.xtreamAddress(QStringLiteral("demo"), QStringLiteral("demo"));
    // The tool trusts the host it was given, as the program trusts a profile's.
    QTest::addRow("self-signed https") << m_lab.httpsLocalhost(QStringLiteral("/m3u/small.m3u")).toString();
}

void TestLoadTool::summary() {
    QFETCH(QString, address);
    const Run r = runTool({QStringLiteral("--summary"), address}, m_data.path());
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains("entries: 102\nLive: 27\nMovie: 15\nSeries: 60\n"), r.out.constData());
}

void TestLoadTool::failure_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::addRow("404") << m_lab.http(QStringLiteral("/status/404")).toString()
                         << QStringLiteral("HTTP 404 — Bağlantı hatası. İnternetinizi kontrol edin.");
    QTest::addRow("wrong credentials")
        << m_lab.xtreamAddress(QStringLiteral("noinfo"), QStringLiteral("noinfo"))
        << QStringLiteral("Xtream giriş bilgileri hatalı. Lütfen kontrol edin.");
}

void TestLoadTool::failure() {
    QFETCH(QString, address);
    QFETCH(QString, message);
    const Run r = runTool({QStringLiteral("--summary"), address}, m_data.path());
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).split(u'\n').contains(message), r.err.constData());
}

// With --cache-dir the first call loads from the network and keeps the
// catalogue; a second one with the server stopped prints the same summary
// from it. --refresh waits for the network, so it fails while the server is
// down, and leaves the kept catalogue as it was.
void TestLoadTool::cacheDir() {
    korvala::test::LabServer lab;
    QVERIFY2(lab.start(), qPrintable(lab.errorString()));
    QTemporaryDir cache;
    const QString address = lab.http(QStringLiteral("/m3u/small.m3u")).toString();
    const QStringList args{QStringLiteral("--summary"), QStringLiteral("--cache-dir"), cache.path(), address};
    const Run network = runTool(args, m_data.path());
    QCOMPARE(network.status, 0);
    QVERIFY2(network.err.contains("catalogue: network, usable after "), network.err.constData());
    QVERIFY(network.out.contains("entries: 102"));
    // Named by a digest: the address is nowhere in the folder.
    const QStringList files = QDir(cache.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().endsWith(QLatin1String(".catalogue")) &&
                 !files.first().contains(QLatin1String("127.0.0.1")) &&
                 !files.first().contains(QString::number(lab.httpPort())) &&
                 !files.first().contains(QLatin1String("small")),
             qPrintable(files.first()));
    lab.stop();

    const Run kept = runTool(args, m_data.path());
    QCOMPARE(kept.status, 0);
    QCOMPARE(kept.out, network.out);
    QVERIFY2(kept.err.contains("catalogue: snapshot, "), kept.err.constData());

    const Run refresh = runTool(QStringList{QStringLiteral("--refresh")} + args, m_data.path());
    QCOMPARE(refresh.status, 1);
    QCOMPARE(runTool(args, m_data.path()).out, network.out);
}

QTEST_GUILESS_MAIN(TestLoadTool)
#include "tst_load_tool.moc"
