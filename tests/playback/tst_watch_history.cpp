// Resume positions and the watch-history list in a real preferences file.
#include "browse/continue_watching.h"
#include "catalogue/channel_entry.h"
#include "catalogue/request_headers.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/watch_history.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// Each n gives a distinct stream address whose file name is 1000 + n, so film(1) ends in
// "1001.mp4" and its entry is named "Film 1001.mp4".
QString film(int n) {
    return QStringLiteral("http://127.0.0.1:8080/movie/u/p/%1.mp4").arg(1000 + n);
}

// The name is "Film " followed by the last path segment of the address. Category and logo are
// fixed so that a written record can be compared field by field.
ChannelEntry entry(const QString& url, const QString& type = typeMovie()) {
    return test::entry("Film " + url.section('/', -1), type, "Aksiyon", url, {},
                       "http://127.0.0.1:8080/logo.png");
}

// Builds a history record the way an older writer stored it: the address is scrambled with the
// default scrambler, and name and type are fixed. With withHash false the urlHash field is left
// out, so matching has to fall back to the unscrambled address.
QJsonObject record(const QString& plainUrl, bool withHash = true) {
    QJsonObject r{{"url", test::defaultScrambler()._encodeStreamUrl(plainUrl)},
                  {"name", "eski kayıt"},
                  {"type", "Movie"}};
    if (withHash)
        r.insert("urlHash", urlHash(plainUrl));
    return r;
}

// JSON text written with single quotes, for readability.
QString json(const char* text) {
    // Every single quote becomes a double quote, so the text given here must not contain an
    // apostrophe of its own.
    return QString::fromUtf8(text).replace('\'', '"');
}

// Serialises the records as a compact JSON array, the same text form the history key holds.
QString historyOf(const QList<QJsonObject>& records) {
    QJsonArray a;
    for (const QJsonObject& r : records)
        a.append(r);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Unscrambles the url of each record returned by readWatchHistory, giving the plain addresses in
// stored order, front first.
QStringList plainUrls(const Preferences& prefs) {
    QStringList out;
    for (const QJsonObject& r : readWatchHistory(prefs))
        out << test::defaultScrambler()._decodeStreamUrl(r.value("url").toString());
    return out;
}

// Twenty addresses, film(0) to film(19), which fill the history to the twenty records the tests
// expect it to keep.
QStringList twentyFilms() {
    QStringList out;
    for (int i = 0; i < 20; ++i)
        out << film(i);
    return out;
}

} // namespace

class TestWatchHistory : public QObject {
    Q_OBJECT
private slots:
    void urlHash_data();
    void urlHash();
    void savePosition_data();
    void savePosition();
    void twentyFirstFilmKeepsTheOldPositions();
    void writtenRecordFieldsAndOrder();
    void recordCarriesWhenItWasWatched();
    void reading_data();
    void reading();
    void clearKeepsPositions();
    void requestHeadersGoWithTheRecord();
    void plainHeadersOfOlderRecordsStillRead();
};

// The rows pin exact hash strings, so any change to urlHash shows up here. Because positionKey and
// durationKey are built from these strings, a changed hash would also change the keys under which
// resume positions are stored.
void TestWatchHistory::urlHash_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("hash");
    QTest::newRow("abc") << "abc"
                         << "756227931";
    QTest::newRow("empty gives 1, never 0") << ""
                                            << "1";
    QTest::newRow("stream address") << film(1) << "239864760";
    // Beyond Latin-1 the UTF-16 code units feed the steps; a surrogate pair is two steps.
    QTest::newRow("Turkish letters") << "http://örnek.tv/film/ğüş.mkv"
                                     << "204259827";
    QTest::newRow("outside the BMP") << "📺"
                                     << "733131472";
}

// Besides the hash, checks the two key formats built from it: "pos_" + hash for the position and
// the same key with "_dur" appended for the duration.
void TestWatchHistory::urlHash() {
    QFETCH(QString, address);
    QFETCH(QString, hash);
    QCOMPARE(korvala::urlHash(address), hash);
    QCOMPARE(positionKey(hash), "pos_" + hash);
    QCOMPARE(durationKey(hash), "pos_" + hash + "_dur");
}

void TestWatchHistory::savePosition_data() {
    // A null QString leaves the history key unset, which is a different case from an empty stored
    // string.
    QTest::addColumn<QString>("history"); // stored before; null: key missing
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<qint64>("storedPosition"); // -1: no key
    QTest::addColumn<qint64>("storedDuration"); // -1: no key
    QTest::addColumn<QStringList>("urls");      // plain addresses afterwards, in order

    // none is null, not empty, so the rows that use it start with no history key at all.
    const QString none;
    const QString other = historyOf({record(film(2)), record(film(3))});
    // 29.9 s is just below the threshold and stores nothing; 30.0 s is the first value that writes
    // both the position and a record.
    QTest::newRow("29.9 s writes nothing")
        << none << "Movie" << 29.9 << 5400.0 << -1LL << -1LL << QStringList{};
    QTest::newRow("30 s writes position and record")
        << none << "Movie" << 30.0 << 5400.0 << 30LL << 5400LL << QStringList{film(1)};
    // Both values are cut towards zero: 59.99 is stored as 59 and 2700.9 as 2700, and Series is
    // remembered like Movie.
    QTest::newRow("fractions cut towards zero")
        << none << "Series" << 59.99 << 2700.9 << 59LL << 2700LL << QStringList{film(1)};
    // A zero or NaN duration still stores the position, but it leaves no duration key.
    QTest::newRow("duration 0: no duration key")
        << none << "Movie" << 45.0 << 0.0 << 45LL << -1LL << QStringList{film(1)};
    QTest::newRow("duration unknown (NaN)")
        << none << "Movie" << 45.0 << std::numeric_limits<double>::quiet_NaN() << 45LL << -1LL
        << QStringList{film(1)};
    QTest::newRow("position unknown (NaN) writes nothing")
        << none << "Movie" << std::numeric_limits<double>::quiet_NaN() << 100.0 << -1LL << -1LL
        << QStringList{};
    // A Live entry is not remembered even after 600 s, so the position key and the history both
    // stay untouched.
    QTest::newRow("live channels are not remembered")
        << none << "Live" << 600.0 << 0.0 << -1LL << -1LL << QStringList{};
    QTest::newRow("new film goes first")
        << other << "Movie" << 31.0 << 90.0 << 31LL << 90LL << QStringList{film(1), film(2), film(3)};
    // film(1) already sits in the middle of the list; saving it again leaves one record for it, at
    // the front, while the others keep their order.
    QTest::newRow("same film again: one record, at the front")
        << historyOf({record(film(2)), record(film(1)), record(film(3))}) << "Movie" << 120.0 << 90.0 << 120LL
        << 90LL << QStringList{film(1), film(2), film(3)};
    // The old film(1) record has no urlHash, so it can only be found by unscrambling its url. It
    // is still replaced, not duplicated.
    QTest::newRow("record without urlHash matched by its address")
        << historyOf({record(film(2)), record(film(1), false)}) << "Movie" << 40.0 << 90.0 << 40LL << 90LL
        << QStringList{film(1), film(2)};
    // The url of this record cannot be unscrambled, but its urlHash is that of film(1), so the
    // hash alone identifies it and the new record takes its place.
    QJsonObject undecodable{{"url", "enc://%%%"}, {"urlHash", korvala::urlHash(film(1))}};
    QTest::newRow("record that does not unscramble matched by urlHash")
        << historyOf({undecodable, record(film(2))}) << "Movie" << 40.0 << 90.0 << 40LL << 90LL
        << QStringList{film(1), film(2)};
    // When the stored text is not a JSON array, the save replaces it with a list holding only the
    // new record.
    QTest::newRow("history that is not JSON is replaced")
        << "bu bir liste değil"
        << "Movie" << 30.0 << 90.0 << 30LL << 90LL << QStringList{film(1)};
    QTest::newRow("history that is a JSON object is replaced")
        << "{\"url\":\"x\"}"
        << "Movie" << 30.0 << 90.0 << 30LL << 90LL << QStringList{film(1)};
}

void TestWatchHistory::savePosition() {
    QFETCH(QString, history);
    QFETCH(QString, type);
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(qint64, storedPosition);
    QFETCH(qint64, storedDuration);
    QFETCH(QStringList, urls);

    // Each data row gets a fresh data folder, so rows never see each other's keys.
    test::TempDataDir dir;
    const QString hash = korvala::urlHash(film(1));
    {
        // This Preferences lives in its own scope and is flushed before a second instance opens
        // the same folder, so the checks below read only what reached the file.
        Preferences prefs(dir.path());
        if (!history.isNull())
            prefs.setString(keys::kWatchHistory, history);
        // The return value must be true exactly when a position key ends up stored.
        const bool wrote =
            _savePosition(prefs, test::defaultScrambler(), entry(film(1), type), position, duration);
        QCOMPARE(wrote, storedPosition >= 0);
        QVERIFY(prefs.flush());
    }
    // What the next start of the program finds.
    Preferences prefs(dir.path());
    // value_or(-1) turns a missing key into -1, matching the convention of the data columns.
    QCOMPARE(prefs.getInt(positionKey(hash)).value_or(-1), storedPosition);
    QCOMPARE(prefs.getInt(durationKey(hash)).value_or(-1), storedDuration);
    // When nothing is written, the history text must be byte for byte what was stored before, or
    // still absent.
    if (storedPosition < 0) {
        QCOMPARE(prefs.getString(keys::kWatchHistory),
                 history.isNull() ? std::nullopt : std::optional(history));
        return;
    }
    QCOMPARE(plainUrls(prefs), urls);
    const QList<QJsonObject> records = readWatchHistory(prefs);
    // The front record carries the hash of the saved address and the name of the entry.
    QCOMPARE(records.first().value("urlHash").toString(), hash);
    QCOMPARE(records.first().value("name").toString(), "Film 1001.mp4");
    // resumePosition reads back the whole seconds left after truncation.
    QCOMPARE(resumePosition(prefs, hash), storedPosition);
}

// After twenty saves the list is full and the newest is first. Saving film(20) drops film(0), the
// oldest, so the expected list is film(20) followed by film(19) down to film(1).
void TestWatchHistory::twentyFirstFilmKeepsTheOldPositions() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    const QStringList films = twentyFilms();
    for (const QString& f : films)
        QVERIFY(_savePosition(prefs, test::defaultScrambler(), entry(f), 100, 200));
    QCOMPARE(readWatchHistory(prefs).size(), 20);
    QCOMPARE(plainUrls(prefs).first(), films.last());

    QVERIFY(_savePosition(prefs, test::defaultScrambler(), entry(film(20)), 100, 200));
    QStringList expected{film(20)};
    for (int i = 19; i >= 1; --i)
        expected << films.at(i);
    QCOMPARE(plainUrls(prefs), expected);
    // The oldest record is gone, its position still resumes.
    QCOMPARE(resumePosition(prefs, korvala::urlHash(films.first())), 100);
    QCOMPARE(prefs.getInt(durationKey(korvala::urlHash(films.first()))), 200);
}

// film(1) is saved with a time, then film(2) without one, then film(1) again a minute later. That
// leaves two records: film(1) at the front with the later time, and film(2) with no watchedAt
// field.
void TestWatchHistory::recordCarriesWhenItWasWatched() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    const QDateTime first = QDateTime::fromString("2026-03-01T20:00:00Z", Qt::ISODate);
    QVERIFY(_savePosition(prefs, test::defaultScrambler(), entry(film(1)), 100, 200, first));
    QVERIFY(_savePosition(prefs, test::defaultScrambler(), entry(film(2)), 100, 200));
    QVERIFY(_savePosition(prefs, test::defaultScrambler(), entry(film(1)), 150, 200, first.addSecs(60)));
    const QList<QJsonObject> records = readWatchHistory(prefs);
    QCOMPARE(records.size(), 2);
    // A whole number of milliseconds after the other fields, so a reader that
    // knows only those reads the record as before; none without a time.
    QCOMPARE(records[0].value("watchedAt").toInteger(), first.addSecs(60).toMSecsSinceEpoch());
    QVERIFY(!records[1].contains("watchedAt"));
    // Checks the raw text: watchedAt is the last field of the record and is followed directly by
    // the closing brace.
    QVERIFY2(prefs.stringOr(keys::kWatchHistory)
                 .contains(QString(",\"watchedAt\":%1}").arg(first.addSecs(60).toMSecsSinceEpoch())),
             qPrintable(prefs.stringOr(keys::kWatchHistory)));
}

void TestWatchHistory::writtenRecordFieldsAndOrder() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    // An older record from another writer, fields in any order, one extra field.
    prefs.setString(
        keys::kWatchHistory,
        json("[{'type':'Series','name':'Eski','url':'http://127.0.0.1:8080/series/u/p/7.mkv','extra':'x'}]"));
    ChannelEntry e = entry(film(1), typeSeries());
    e.setValues({{Field::ShowTitle, "Dizi"}, {Field::EpisodeInfo, "S01E02"}});
    // A zero duration, so only the position key is written alongside the record.
    QVERIFY(_savePosition(prefs, test::defaultScrambler(), e, 300, 0));

    const QString text = prefs.stringOr(keys::kWatchHistory);
    const QString hash = korvala::urlHash(film(1));
    // The order in which the writer puts fields: url, urlHash, name, showTitle, episodeInfo, logo,
    // type, tvgName, category. tvgName is written as an empty string even though the entry has
    // none.
    const QString expectedFirst =
        json("{'url':'%1','urlHash':'%2','name':'Film 1001.mp4','showTitle':'Dizi',"
             "'episodeInfo':'S01E02','logo':'http://127.0.0.1:8080/logo.png','type':'Series',"
             "'tvgName':'','category':'Aksiyon'}")
            .arg(test::defaultScrambler()._encodeStreamUrl(film(1)), hash);
    // The new record must open the array exactly in this form, followed by a comma.
    QVERIFY2(text.startsWith("[" + expectedFirst + ","), qPrintable(text));
    QVERIFY(!text.contains(film(1))); // the address is stored scrambled only
    // The older record keeps all its fields.
    QCOMPARE(
        text.mid(expectedFirst.size() + 2),
        json("{'url':'http://127.0.0.1:8080/series/u/p/7.mkv','name':'Eski','type':'Series','extra':'x'}]"));
}

void TestWatchHistory::reading_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("hashes");
    // A missing key, text that does not parse, and a JSON object all read as an empty history.
    QTest::newRow("missing") << QString() << QStringList{} << QStringList{};
    QTest::newRow("not JSON") << "[{" << QStringList{} << QStringList{};
    QTest::newRow("not an array") << json("{'name':'x'}") << QStringList{} << QStringList{};
    QTest::newRow("elements that are not records are skipped")
        << json("[1, 'x', null, {'name':'A','urlHash':'42'}]") << QStringList{"A"} << QStringList{"42"};
    // Without urlHash (or with an empty one) the hash comes from the unscrambled address.
    QTest::newRow("no urlHash") << historyOf({record(film(1), false)}) << QStringList{"eski kayıt"}
                                << QStringList{korvala::urlHash(film(1))};
    // An empty urlHash counts as absent. The result equals the hash of "abc" from urlHash_data, so
    // an address that is not scrambled is hashed as it is stored.
    QTest::newRow("empty urlHash") << json("[{'name':'B','url':'abc','urlHash':''}]") << QStringList{"B"}
                                   << QStringList{"756227931"};
    // Without any url the hash is "1", the same as the hash of an empty address.
    QTest::newRow("no url at all") << json("[{'name':'C'}]") << QStringList{"C"} << QStringList{"1"};
}

void TestWatchHistory::reading() {
    QFETCH(QString, stored);
    QFETCH(QStringList, names);
    QFETCH(QStringList, hashes);
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    if (!stored.isNull())
        prefs.setString(keys::kWatchHistory, stored);
    QStringList gotNames, gotHashes;
    for (const QJsonObject& r : readWatchHistory(prefs)) {
        gotNames << r.value("name").toString();
        // recordHash takes the stored urlHash when it is present and not empty; otherwise it
        // hashes the unscrambled url.
        gotHashes << recordHash(r, test::defaultScrambler());
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotHashes, hashes);
}

// Clearing removes the history key entirely rather than storing an empty list, and the resume
// position stays readable.
void TestWatchHistory::clearKeepsPositions() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    QVERIFY(_savePosition(prefs, test::defaultScrambler(), entry(film(1)), 75, 90));
    clearWatchHistory(prefs);
    QVERIFY(!prefs.contains(keys::kWatchHistory));
    QVERIFY(readWatchHistory(prefs).isEmpty());
    QCOMPARE(resumePosition(prefs, korvala::urlHash(film(1))), 75);
}

// An entry opened again from the history (continue watching, when the
// catalogue no longer has it) is requested with the headers it had.
void TestWatchHistory::requestHeadersGoWithTheRecord() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    ChannelEntry e = entry(film(1));
    e.setValue(QStringLiteral("userAgent"), QStringLiteral("Box/1"));
    e.setValue(QStringLiteral("referrer"), QStringLiteral("http://portal/"));
    e.setValue(QStringLiteral("httpHeaders"), QStringLiteral("Cookie: s=1"));
    QVERIFY(_savePosition(prefs, test::defaultScrambler(), e, 300, 600));
    // film(2) is saved last, so it is items[0] and the entry that carries headers is items[1].
    QVERIFY(_savePosition(prefs, test::defaultScrambler(), entry(film(2)), 300, 600));
    const QList<ContinueItem> items =
        readContinueWatching(prefs, test::defaultScrambler(), BrowseMode::Movie);
    QCOMPARE(items.size(), 2);
    // User agent, referrer and extra headers all survive the trip through the record, so the
    // request built from the restored entry equals the original one.
    QCOMPARE(streamRequestHeaders(items[1].toEntry(), "Default"), streamRequestHeaders(e, "Default"));
    // An entry saved without headers gets only the User-Agent passed in as the default, and its
    // record has no userAgent field.
    QCOMPARE(streamRequestHeaders(items[0].toEntry(), "Default"),
             RequestHeaders({{QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Default")}}));
    QVERIFY(!items[0].record.contains("userAgent"));
    // Stored scrambled like the address: a cookie is no plain text in the file.
    const QString stored = prefs.stringOr(QString::fromLatin1(keys::kWatchHistory), QString());
    // No header value appears in the stored text, nor does the header name "Cookie".
    for (const char* secret : {"Box/1", "portal", "s=1", "Cookie"})
        QVERIFY2(!stored.contains(QLatin1String(secret)), qPrintable(stored));
    // After flushing, the raw bytes of the preferences file are checked too, not only the
    // in-memory value.
    QVERIFY(prefs.flush());
    QFile file(prefs.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("s=1"));
}

// Records written before the headers were scrambled still read, and are
// scrambled when written again.
void TestWatchHistory::plainHeadersOfOlderRecordsStillRead() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    const QString address = film(1);
    // A record in the older form: the url is scrambled, the headers are plain text, and there is
    // no urlHash.
    prefs.setString(QString::fromLatin1(keys::kWatchHistory),
                    u"[{\"url\":\""_qs + test::defaultScrambler()._encodeStreamUrl(address) +
                        u"\",\"name\":\"Eski\",\"type\":\"Movie\",\"userAgent\":\"Box/1\","
                        u"\"httpHeaders\":\"Cookie: s=1\"}]"_qs);
    // Stores a resume position under the hash of the address, as an earlier save would have done.
    prefs.setInt(positionKey(korvala::urlHash(address)), 300);
    const QList<ContinueItem> items =
        readContinueWatching(prefs, test::defaultScrambler(), BrowseMode::Movie);
    QCOMPARE(items.size(), 1);
    // Plain header fields are still read, giving both the stored User-Agent and the Cookie line as
    // request headers.
    QCOMPARE(streamRequestHeaders(items[0].toEntry(), "Default"),
             RequestHeaders({{QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Box/1")},
                             {QByteArrayLiteral("Cookie"), QByteArrayLiteral("s=1")}}));
    // Saving the restored entry rewrites its record, and the headers are now scrambled in the
    // stored text.
    QVERIFY(_savePosition(prefs, test::defaultScrambler(), items[0].toEntry(), 320, 600));
    QVERIFY(!prefs.stringOr(QString::fromLatin1(keys::kWatchHistory), QString()).contains(u"s=1"));
    const QList<ContinueItem> again =
        readContinueWatching(prefs, test::defaultScrambler(), BrowseMode::Movie);
    QCOMPARE(again.size(), 1);
    // After being rewritten in scrambled form, the record still yields the same request headers it
    // gave before.
    QCOMPARE(streamRequestHeaders(again[0].toEntry(), "Default"),
             streamRequestHeaders(items[0].toEntry(), "Default"));
}

// The tests create no window, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TestWatchHistory)
#include "tst_watch_history.moc"
