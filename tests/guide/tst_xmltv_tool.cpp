/*
 * Runs the guide tool's xmltv command as a separate process against fixture guides and checks its
 * JSON output and exit status. Every case builds an argument list and passes it through tool().
 * tool() puts the command name first, and the returned ToolRun carries the status and captured
 * output. A fixed --now keeps which programmes are kept stable, so the counts and millisecond
 * times compared do not depend on the day the tests run. Status 0 means programmes were kept.
 * Status 1 comes from a readable run that kept nothing or from a broken file. Status 2 comes from
 * a refused argument or a missing single source.
 */
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = korvala::test::ToolRun;

// The command name always goes first, so callers pass only the command's own arguments; an empty
// list runs the command with nothing after it.
Run tool(const QStringList& args) {
    return korvala::test::runTool(QStringList{QStringLiteral("xmltv")} + args);
}

// The reference instant, 18:00 UTC once the +03:00 offset is taken off; the expected counts below
// assume this instant falls within the guide's days.
const QString kNow = QStringLiteral("2024-01-05T21:00:00+03:00");

} // namespace

class TestXmltvTool : public QObject {
    Q_OBJECT

private slots:
    // One guide in four forms: plain, gzip-compressed, and a single-byte legacy encoding with and
    // without compression, all held to the same expectations.
    void printsTheGuideAsJson_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "xmltv/guide.xml";
        QTest::newRow("gzip") << "xmltv/guide.xml.gz";
        // The same guide saved in ISO-8859-9, as its declaration says.
        QTest::newRow("ISO-8859-9") << "xmltv/guide-iso-8859-9.xml";
        QTest::newRow("ISO-8859-9, gzip") << "xmltv/guide-iso-8859-9.xml.gz";
    }
    void printsTheGuideAsJson() {
        QFETCH(QString, file);
        const Run run = tool({QStringLiteral("--now"), kNow, korvala::test::fixturePath(file)});
        QCOMPARE(run.status, 0);
        QJsonParseError error;
        // Without the error check, output that is not JSON would give an empty object and fail
        // later with a less clear message.
        const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(json.value("channels").toInt(), 2);
        QCOMPARE(json.value("programmes").toInt(), 6);
        const QJsonObject by = json.value("byChannel").toObject();
        // QJsonObject keys come back sorted, so this list is alphabetical rather than in file
        // order.
        QCOMPARE(by.keys(), (QStringList{"show.tr", "trt1.tr"}));
        const QJsonArray trt = by.value("trt1.tr").toArray();
        // Five of the six kept programmes belong to this channel; the one at index 2 is checked
        // field by field.
        QCOMPARE(trt.size(), 5);
        const QJsonObject third = trt.at(2).toObject();
        QCOMPARE(third.value("title").toString(), QStringLiteral("Akşam Haberleri"));
        // The ampersand and angle brackets must come out as plain characters, with no XML escaping
        // left in the JSON text.
        QCOMPARE(third.value("desc").toString(), QStringLiteral("Gündem & spor, <canlı>"));
        // Times are milliseconds since the epoch; the end is 5,400,000 ms later, so this is a
        // 90-minute programme ending at 18:30 UTC.
        QCOMPARE(third.value("start").toInteger(), 1704474000000); // 2024-01-05 17:00 UTC
        QCOMPARE(third.value("end").toInteger(), 1704479400000);
    }

    void summaryAndFailures() {
        const QString guide = korvala::test::fixturePath(QStringLiteral("xmltv/guide.xml"));
        Run run = tool({QStringLiteral("--summary"), QStringLiteral("--now"), kNow, guide});
        QCOMPARE(run.status, 0);
        // With --summary only the two counts are printed, so the whole object can be compared at
        // once.
        QCOMPARE(QJsonDocument::fromJson(run.out).object(),
                 (QJsonObject{{"channels", 2}, {"programmes", 6}}));

        // Far from the guide's days nothing is kept: counts of zero, status 1.
        run = tool({QStringLiteral("--summary"), QStringLiteral("--now"),
                    QStringLiteral("2030-01-01T00:00:00Z"), guide});
        QCOMPARE(run.status, 1);
        QCOMPARE(QJsonDocument::fromJson(run.out).object(),
                 (QJsonObject{{"channels", 0}, {"programmes", 0}}));

        // An unterminated document: programme and tv are never closed, so parsing fails and the
        // run ends with status 1, not the usage status 2.
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.xml"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "<tv><programme start=\"20240105180000\" stop=\"20240105190000\" channel=\"c\"><title>x</title>");
        f.close();
        QCOMPARE(tool({QStringLiteral("--now"), kNow, broken}).status, 1);

        // A --now that is not a date, a single missing source and no arguments at all are usage
        // errors, status 2.
        QCOMPARE(tool({QStringLiteral("--now"), QStringLiteral("yesterday"), guide}).status, 2);
        QCOMPARE(tool({dir.filePath(QStringLiteral("missing.xml"))}).status, 2);
        QCOMPARE(tool({}).status, 2);
    }

    // Several sources merge as the player merges them: each channel from the
    // first that has it; a source that cannot be read is skipped, and
    // --shift moves every time.
    void mergesSourcesAndShifts() {
        QTemporaryDir dir;
        const QString mine = dir.filePath(QStringLiteral("mine.xml"));
        QFile f(mine);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // mine.xml holds one trt1.tr programme with explicit +0000 offsets, and two programmes on
        // channel x with no stop and no offset.
        f.write(
            "<tv><programme start=\"20240105170000 +0000\" stop=\"20240105190000 +0000\" channel=\"trt1.tr\">"
            "<title>Mine</title></programme><programme start=\"20240105180000\" channel=\"x\">"
            "<title>Open</title></programme><programme start=\"20240105200000\" channel=\"x\">"
            "<title>Next</title></programme></tv>");
        f.close();
        const QString fixture = korvala::test::fixturePath(QStringLiteral("xmltv/guide.xml.gz"));
        // Source order matters: mine comes first, so its trt1.tr entry wins over the fixture's;
        // the missing file in between is skipped and does not fail the run.
        Run run =
            tool({QStringLiteral("--now"), kNow, mine, dir.filePath(QStringLiteral("missing.xml")), fixture});
        QCOMPARE(run.status, 0);
        QJsonObject by = QJsonDocument::fromJson(run.out).object().value("byChannel").toObject();
        QCOMPARE(by.keys(), (QStringList{"show.tr", "trt1.tr", "x"}));
        // Only the single trt1.tr programme from mine remains; none of the fixture's programmes
        // for that channel are merged in.
        QCOMPARE(by.value("trt1.tr").toArray().size(), 1);
        QCOMPARE(by.value("trt1.tr").toArray().at(0).toObject().value("title").toString(),
                 QStringLiteral("Mine"));
        // A programme without stop ends where the next begins.
        const QJsonArray x = by.value("x").toArray();
        // Only one of x's two programmes is kept; its end equals Next's start, so it is Open, and
        // the offset-less 20240105200000 is read as 20:00 UTC, 1704484800000 ms.
        QCOMPARE(x.size(), 1);
        QCOMPARE(x.at(0).toObject().value("end").toInteger(), 1704484800000); // 20:00 UTC

        // --shift takes fractional hours: -1.5 moves every time 5,400,000 ms earlier.
        run =
            tool({QStringLiteral("--now"), kNow, QStringLiteral("--shift"), QStringLiteral("-1.5"), fixture});
        QCOMPARE(run.status, 0);
        by = QJsonDocument::fromJson(run.out).object().value("byChannel").toObject();
        const QJsonArray shown = by.value("show.tr").toArray();
        // The first show.tr programme starts at 1704481200000 (19:00 UTC) unshifted; with -1.5 h
        // it starts at 17:30 UTC.
        QCOMPARE(shown.at(0).toObject().value("start").toInteger(), 1704481200000 - 5400000); // 19:00 - 1.5 h
        // A shift that is not a number is a usage error, even without --now.
        QCOMPARE(tool({QStringLiteral("--shift"), QStringLiteral("soon"), fixture}).status, 2);
    }
};

QTEST_GUILESS_MAIN(TestXmltvTool)
#include "tst_xmltv_tool.moc"
