// korvala-tool group, run as a user runs it: the lab's small playlist grouped
// in each mode against checked output, the reasons entries are left out, and
// damaged input.
#include "support/labserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using Run = korvala::test::ToolRun;
using korvala::test::fixturePath;
using korvala::test::runTool;

// The category names of the output in its order (a parsed object sorts them).
QStringList categoryOrder(const QByteArray& out) {
    // Relies on the tool writing each category on its own line as "NAME":{. mid(1, size - 4)
    // strips the leading quote and the trailing three characters: "SPOR":{ has 8 bytes and gives
    // mid(1, 4), that is SPOR.
    QStringList names;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith('"') && line.endsWith("\":{"))
            names << QString::fromUtf8(line.mid(1, line.size() - 4));
    }
    return names;
}

QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    // The file is named after the current data tag, so each row writes its own file. An open
    // failure is ignored and the path is still returned.
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".json"_qs);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// The first line where two texts differ, for a readable failure.
QByteArray firstDifference(const QByteArray& got, const QByteArray& expected) {
    // value(i) gives an empty array past the end, so output with extra or missing lines shows its
    // first such line against an empty one. Identical texts give an empty result.
    const QList<QByteArray> a = got.split('\n');
    const QList<QByteArray> b = expected.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray x = a.value(i), y = b.value(i);
        if (x != y)
            return "line " + QByteArray::number(i + 1) + "\n got:      " + x + "\n expected: " + y;
    }
    return {};
}

} // namespace

class TestGroupTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void groupsLabPlaylist_data();
    void groupsLabPlaylist();
    void countsWhatIsLeftOut_data();
    void countsWhatIsLeftOut();
    void damagedInput_data();
    void damagedInput();
    void appliesOrganisation_data();
    void appliesOrganisation();
    void damagedOrganisation_data();
    void damagedOrganisation();

private:
    // Serves small.m3u through localFile. The address it writes into the playlist is the one
    // replaced by "LAB".
    korvala::test::LabServer m_lab;
    // Holds every file the tests write, each under its data tag. QTemporaryDir removes it when the
    // test object is destroyed.
    QTemporaryDir m_dir;
};

// Runs once before every other slot; if the lab cannot start, the whole test case stops.
void TestGroupTool::initTestCase() {
    QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
    QVERIFY(m_dir.isValid());
}

// In each row the grouped and left-out counts add up to the 102 entries: 27 + 75, 15 + 87, 60 +
// 42. Series gathers 60 episodes under 12 titles. Favs groups 7 of 10 favourites and leaves 3 out.
void TestGroupTool::groupsLabPlaylist_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("counts");
    QTest::newRow("Live") << QStringList{u"--mode"_qs, u"Live"_qs} << u"group/small-live.json"_qs
                          << QByteArray("grouped: 27 of 102 entries, 7 categories, 27 titles\n"
                                        "left out, other type: 75\n");
    QTest::newRow("Movie") << QStringList{u"--mode"_qs, u"Movie"_qs} << u"group/small-movie.json"_qs
                           << QByteArray("grouped: 15 of 102 entries, 5 categories, 15 titles\n"
                                         "left out, other type: 87\n");
    QTest::newRow("Series") << QStringList{u"--mode"_qs, u"Series"_qs} << u"group/small-series.json"_qs
                            << QByteArray("grouped: 60 of 102 entries, 3 categories, 12 titles\n"
                                          "left out, other type: 42\n");
    // Favourites of every type, one without url (kept), one without name, an
    // untitled episode and a blank name (left out), numbers and true as text.
    QTest::newRow("Favs") << QStringList{u"--mode"_qs, u"Favs"_qs, u"--favourites"_qs,
                                         fixturePath(u"group/favourites.json"_qs)}
                          << u"group/small-favs.json"_qs
                          << QByteArray("grouped: 7 of 10 entries, 1 categories, 6 titles\n"
                                        "left out, other type: 0\n"
                                        "left out, blank category: 0\n"
                                        "left out, blank or untitled title: 3\n");
}

void TestGroupTool::groupsLabPlaylist() {
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    QFETCH(QByteArray, counts);
    // The lab writes the playlist with its own address inside; the checked
    // output has "LAB" in its place.
    const Run r = runTool(QStringList{u"group"_qs, m_lab.localFile(u"small.m3u"_qs)} + options);
    // A non-zero status would mean the tool refused the run, so the output checks that follow
    // would tell nothing.
    QCOMPARE(r.status, 0);
    QByteArray out = r.out;
    // The address is replaced before the JSON check and the byte comparison, since the checked
    // files hold "LAB".
    out.replace(m_lab.http().toString().toUtf8(), "LAB");
    QJsonParseError error;
    QVERIFY(QJsonDocument::fromJson(out, &error).isObject());
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Bytes, not parsed objects: the order of categories, titles and entries
    // is what is checked.
    const QByteArray want = korvala::test::readFixture(expected);
    QVERIFY2(out == want, firstDifference(out, want).constData());
    // The counts are checked as a substring of stderr, so lines the row does not list may come
    // before or after them.
    QVERIFY2(r.err.contains(counts), r.err.constData());
}

// In each row grouped plus left out gives 12: 4 + 8, 3 + 9, and 2 + 7 + 3. The two Series titles
// are both Ezel, one in each category.
void TestGroupTool::countsWhatIsLeftOut_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("counts");
    QTest::addColumn<QStringList>("titles");
    // left_out.m3u: 4 channels, 3 films, 5 episodes; blank and white-space
    // categories in each type (read as none: "Genel"); episodes named only by
    // their number, or under the untitled name itself.
    QTest::newRow("Live") << u"Live"_qs
                          << QByteArray("grouped: 4 of 12 entries, 2 categories, 4 titles\n"
                                        "left out, other type: 8\n"
                                        "left out, blank category: 0\n"
                                        "left out, blank or untitled title: 0\n")
                          << QStringList{u"Haber Kanalı"_qs, u"Bilinmeyen İçerik"_qs, u"Kategorisiz Kanal"_qs,
                                         u"Boşluklu Kategori"_qs};
    QTest::newRow("Movie") << u"Movie"_qs
                           << QByteArray("grouped: 3 of 12 entries, 2 categories, 3 titles\n"
                                         "left out, other type: 9\n"
                                         "left out, blank category: 0\n"
                                         "left out, blank or untitled title: 0\n")
                           << QStringList{u"Kış Uykusu"_qs, u"Bilinmeyen İçerik"_qs, u"Eşkıya"_qs};
    QTest::newRow("Series") << u"Series"_qs
                            << QByteArray("grouped: 2 of 12 entries, 2 categories, 2 titles\n"
                                          "left out, other type: 7\n"
                                          "left out, blank category: 0\n"
                                          "left out, blank or untitled title: 3\n")
                            << QStringList{u"Ezel"_qs, u"Ezel"_qs};
}

// Parsed objects sort their keys, so titles from both categories are gathered and both lists
// sorted before comparing. A title found in both categories is still counted twice.
void TestGroupTool::countsWhatIsLeftOut() {
    QFETCH(QString, mode);
    QFETCH(QByteArray, counts);
    QFETCH(QStringList, titles);
    const Run r = runTool({u"group"_qs, fixturePath(u"m3u/left_out.m3u"_qs), u"--mode"_qs, mode});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.contains(counts), r.err.constData());
    const QJsonObject categories = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(categories.size(), 2);
    QVERIFY(categories.contains(u"Genel"_qs));
    QStringList got;
    for (const QJsonValue& grouped : categories)
        got += grouped.toObject().keys();
    got.sort();
    titles.sort();
    QCOMPARE(got, titles);
}

void TestGroupTool::damagedInput_data() {
    QTest::addColumn<QByteArray>("favourites"); // file content; empty: no such file
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QString>("message");
    const QString lab = m_lab.localFile(u"small.m3u"_qs);
    QTest::newRow("favourites not JSON")
        << QByteArray("[{\"name\": \"TRT 1\"") << lab << u"the favourites %1 are not JSON: "_qs;
    QTest::newRow("favourites not an array") << QByteArray("{\"name\": \"TRT 1\"}") << lab
                                             << u"the favourites %1 are not a JSON array of entries"_qs;
    QTest::newRow("favourites holding numbers") << QByteArray("[{\"name\": \"TRT 1\"}, 2, 3]") << lab
                                                << u"favourite 2 in %1 is a number, not an object"_qs;
    QTest::newRow("favourites nested in arrays") << QByteArray("[[{\"name\": \"TRT 1\"}]]") << lab
                                                 << u"favourite 1 in %1 is an array, not an object"_qs;
    QTest::newRow("favourite with an object as value")
        << QByteArray("[{\"name\": \"TRT 1\", \"url\": {\"href\": \"http://h/1.ts\"}}]") << lab
        << u"favourite 1 in %1: \"url\" is an object, not text"_qs;
    QTest::newRow("favourites missing") << QByteArray() << lab << u"cannot read the favourites %1"_qs;
    QTest::newRow("playlist missing")
        << QByteArray("[]") << u"/nonexistent/list.m3u"_qs << u"cannot read /nonexistent/list.m3u"_qs;
}

// An empty favourites column writes nothing, so the path names a file that does not exist. In
// "playlist missing" the favourites "[]" are valid, so the failure can only come from the
// playlist.
void TestGroupTool::damagedInput() {
    QFETCH(QByteArray, favourites);
    QFETCH(QString, playlist);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".json"_qs);
    if (!favourites.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(favourites);
    }
    const Run r = runTool({u"group"_qs, playlist, u"--mode"_qs, u"Favs"_qs, u"--favourites"_qs, path});
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    // Messages without %1 are used as they are. Only the prefix is compared, since parse errors
    // append a varying detail.
    const QString expected =
        u"korvala-tool group: "_qs + (message.contains(u"%1") ? message.arg(path) : message);
    QVERIFY2(QString::fromUtf8(r.err).startsWith(expected), r.err.constData());
}

// The lab's live categories: ULUSAL, HABER, SPOR, DOĞA & KEŞİF, ÇOCUK, MÜZİK,
// ULUSLARARASI (27 channels). Choices for films never touch the live view.
void TestGroupTool::appliesOrganisation_data() {
    QTest::addColumn<QByteArray>("organisation");
    QTest::addColumn<bool>("showHidden");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QByteArray>("counts");
    QTest::addColumn<int>("marked");
    QTest::addColumn<bool>("trtShown"); // TRT 1 HD and Minika GO, hidden by guide id
    // GONE is not a lab category. The expected order shows it ignored: MÜZİK and SPOR come first,
    // then the other shown categories in provider order, without HABER.
    const QByteArray choices = R"({"version": 1,
        "Live": {"order": ["MÜZİK", "GONE", "SPOR"], "hiddenCategories": ["HABER"],
                 "hiddenChannels": ["id:trt1.tr", "id:minikago.tr"]},
        "Movie": {"hiddenCategories": ["ULUSAL"]}})";
    // Six channels are left out as hidden: HABER's channels plus the two hidden by guide id. 27 -
    // 6 gives the 21 grouped.
    QTest::newRow("hidden and ordered")
        << choices << false << QStringList{u"MÜZİK"_qs,        u"SPOR"_qs,  u"ULUSAL"_qs,
                                           u"DOĞA & KEŞİF"_qs, u"ÇOCUK"_qs, u"ULUSLARARASI"_qs}
        << QByteArray("grouped: 21 of 102 entries, 6 categories, 21 titles\n"
                      "left out, other type: 75\n"
                      "left out, blank category: 0\n"
                      "left out, blank or untitled title: 0\n"
                      "left out, hidden: 6\n")
        << 0 << false;
    // With showHidden every one of the 27 is grouped, and the same six are marked hidden.
    QTest::newRow("show hidden: all, marked")
        << choices << true << QStringList{u"MÜZİK"_qs,        u"SPOR"_qs,  u"ULUSAL"_qs,      u"HABER"_qs,
                                          u"DOĞA & KEŞİF"_qs, u"ÇOCUK"_qs, u"ULUSLARARASI"_qs}
        << QByteArray("grouped: 27 of 102 entries, 7 categories, 27 titles\n") << 6 << true;
    // Only Movie choices are given, so the live view keeps the provider order and hides nothing.
    QTest::newRow("another mode's choices only")
        << QByteArray(R"({"version": 1, "Movie": {"order": ["X"]}})") << false
        << QStringList{u"ULUSAL"_qs, u"HABER"_qs, u"SPOR"_qs,        u"DOĞA & KEŞİF"_qs,
                       u"ÇOCUK"_qs,  u"MÜZİK"_qs, u"ULUSLARARASI"_qs}
        << QByteArray("left out, hidden: 0\n") << 0 << true;
}

void TestGroupTool::appliesOrganisation() {
    QFETCH(QByteArray, organisation);
    QFETCH(bool, showHidden);
    QFETCH(QStringList, order);
    QFETCH(QByteArray, counts);
    QFETCH(int, marked);
    QFETCH(bool, trtShown);
    QStringList args{u"group"_qs,          m_lab.localFile(u"small.m3u"_qs), u"--mode"_qs, u"Live"_qs,
                     u"--organisation"_qs, writeFile(m_dir, organisation)};
    if (showHidden)
        args << u"--show-hidden"_qs;
    const Run r = runTool(args);
    QCOMPARE(r.status, 0);
    QCOMPARE(categoryOrder(r.out), order);
    QVERIFY2(r.err.contains(counts), r.err.constData());
    // The mark is the text "true", not a JSON boolean, so the count searches for that exact byte
    // form.
    QCOMPARE(int(r.out.count("\"hidden\":\"true\"")), marked);
    // Hidden channels by guide id.
    QCOMPARE(r.out.contains("\"TRT 1 HD\""), trtShown);
    QCOMPARE(r.out.contains("\"Minika GO\""), trtShown);
}

void TestGroupTool::damagedOrganisation_data() {
    QTest::addColumn<QByteArray>("organisation"); // empty: no such file
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << u"cannot read the organisation %1"_qs;
    QTest::newRow("not JSON") << QByteArray("{\"version\": 1")
                              << u"the organisation %1 is damaged: not JSON"_qs;
    QTest::newRow("favourites instead")
        << QByteArray("[{\"name\": \"TRT 1\"}]") << u"the organisation %1 is damaged: not a JSON object"_qs;
    QTest::newRow("newer version") << QByteArray("{\"version\": 2, \"Live\": {}}")
                                   << u"the organisation %1 is damaged: not an organisation of version 1"_qs;
    QTest::newRow("number as a name") << QByteArray("{\"version\": 1, \"Live\": {\"order\": [7]}}")
                                      << u"the organisation %1 is damaged: Live: \"order\" holds"_qs;
}

// In the "missing" row none.json is never written, so the tool is pointed at a file that does not
// exist.
void TestGroupTool::damagedOrganisation() {
    QFETCH(QByteArray, organisation);
    QFETCH(QString, message);
    const QString path =
        organisation.isEmpty() ? m_dir.filePath(u"none.json"_qs) : writeFile(m_dir, organisation);
    const Run r = runTool({u"group"_qs, m_lab.localFile(u"small.m3u"_qs), u"--mode"_qs, u"Live"_qs,
                           u"--organisation"_qs, path});
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    // Every message here has %1, so arg always puts the path in its place.
    const QString expected = u"korvala-tool group: "_qs + message.arg(path);
    QVERIFY2(QString::fromUtf8(r.err).startsWith(expected), r.err.constData());
}

// QTEST_GUILESS_MAIN builds a main with a QCoreApplication, with no GUI, and runs the slots in
// declaration order.
QTEST_GUILESS_MAIN(TestGroupTool)
#include "tst_group_tool.moc"
