// ChannelEntry behaves like a map of strings whatever its storage: missing
// fields, unknown fields, copies that change, JSON records, entries that
// outlive the catalogue they were parsed into.
#include "catalogue/channel_entry.h"
#include "catalogue/m3u_parser.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QtConcurrent>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// Two entries sharing a group and an address prefix. The first has a tvg-id but no tvg-name; the
// second has a tvg-name but no tvg-id. Slots compare fields that are present, absent and empty
// across them.
Catalogue parsedSample() {
    return _parseM3U(
        QByteArray("#EXTM3U\n"
                   "#EXTINF:-1 tvg-id=\"a.tr\" tvg-logo=\"http://logo.example.com/tr/a.png\" "
                   "group-title=\"Yerli Diziler\",Kuruluş S01E02\n"
                   "http://iptv.example.net:8080/series/user/pass/1.mp4\n"
                   "#EXTINF:-1 tvg-name=\"Kuruluş S01E03\" tvg-logo=\"http://logo.example.com/tr/b.png\" "
                   "group-title=\"Yerli Diziler\",Kuruluş S01E03\n"
                   "http://iptv.example.net:8080/series/user/pass/2.mp4\n"));
}

// QJsonObject keeps its keys sorted, so the expected texts in this file list fields
// alphabetically.
QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

class TestChannelEntry : public QObject {
    Q_OBJECT

private slots:
    void readsLikeAMap_data();
    void readsLikeAMap();
    void fieldNamesAndEnumsAgree();
    void xtreamEpisodeHasNoTvgId();
    void changingACopyLeavesTheOriginal();
    void storedRecordsRoundTrip_data();
    void storedRecordsRoundTrip();
    void parsedEntriesOutliveTheirCatalogue();
    void equalityComparesContent();
    void longFieldsKeepTheirText();
};

// "present and empty" checks that tvgName is held, though the first line has no tvg-name
// attribute. "type" checks a field the line does not carry at all. The last two rows are keys the
// entry must not hold.
void TestChannelEntry::readsLikeAMap_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("present");
    QTest::newRow("named") << u"name"_qs << u"Kuruluş S01E02"_qs << true;
    QTest::newRow("shared category") << u"category"_qs << u"Yerli Diziler"_qs << true;
    QTest::newRow("type") << u"type"_qs << u"Series"_qs << true;
    QTest::newRow("address with a shared start")
        << u"url"_qs << u"http://iptv.example.net:8080/series/user/pass/1.mp4"_qs << true;
    QTest::newRow("present and empty") << u"tvgName"_qs << QString() << true;
    QTest::newRow("grouping field not yet added") << u"showTitle"_qs << QString() << false;
    QTest::newRow("unknown") << u"addedAt"_qs << QString() << false;
}

// The same key is checked through five views; all of them must agree on its value and presence.
void TestChannelEntry::readsLikeAMap() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, present);
    const ChannelEntry e = parsedSample().channels.first();
    QCOMPARE(e.value(key), value);
    QCOMPARE(e.contains(key), present);
    QCOMPARE(e.keys().contains(key), present);
    QCOMPARE(e.toVariantMap().contains(key), present);
    QCOMPARE(e.toJsonObject().contains(key), present);
}

// For every field index, the name must map back to the same enum. Setting by name must be readable
// by enum. Names are matched with case, so "Name" is rejected; a null out pointer is accepted.
void TestChannelEntry::fieldNamesAndEnumsAgree() {
    ChannelEntry e;
    QVERIFY(e.isEmpty());
    for (int i = 0; i < ChannelEntry::kFieldCount; ++i) {
        const auto f = Field(i);
        Field back;
        QVERIFY(ChannelEntry::fieldForName(ChannelEntry::fieldName(f), &back));
        QCOMPARE(back, f);
        // Non-ASCII text in each value checks that setting by name keeps the string whole.
        e.setValue(ChannelEntry::fieldName(f), u"v%1 ş"_qs.arg(i));
    }
    for (int i = 0; i < ChannelEntry::kFieldCount; ++i)
        QCOMPARE(e.value(Field(i)), u"v%1 ş"_qs.arg(i));
    QCOMPARE(e.keys().size(), ChannelEntry::kFieldCount);
    QVERIFY(!ChannelEntry::fieldForName(u"Name", nullptr));
}

// An entry built from pairs keeps absent and empty apart: setting an empty tvgId makes it present,
// and removing it by name makes it absent again. keys() is expected in exactly the listed order.
void TestChannelEntry::xtreamEpisodeHasNoTvgId() {
    ChannelEntry e{{Field::Name, u"Dark S01E03 - Secrets"_qs},
                   {Field::TvgName, u"Dark S01E03 - Secrets"_qs},
                   {Field::Url, u"http://s:8080/series/u/p/77.mkv"_qs},
                   {Field::Logo, u"http://c/dark.jpg"_qs},
                   {Field::Category, u"Series"_qs},
                   {Field::Type, u"Series"_qs}};
    QVERIFY(!e.has(Field::TvgId));
    QCOMPARE(e.tvgId(), QString());
    QVERIFY(!e.toJsonObject().contains(u"tvgId"));
    e.setValue(Field::TvgId, QString());
    QVERIFY(e.has(Field::TvgId));
    e.remove(u"tvgId"_qs);
    QVERIFY(!e.has(Field::TvgId));
    QCOMPARE(e.keys(),
             QStringList({u"name"_qs, u"tvgName"_qs, u"url"_qs, u"logo"_qs, u"category"_qs, u"type"_qs}));
}

// Changes to a copy, including a grouping field, an unknown key and replaced values, must not
// reach the original or the catalogue's entry. Fields the copy did not touch must still read as
// before.
void TestChannelEntry::changingACopyLeavesTheOriginal() {
    const Catalogue c = parsedSample();
    const ChannelEntry original = c.channels.first();
    ChannelEntry copy = original;
    // What the series grouping does to its copies.
    copy.setValues(
        {{Field::ShowTitle, u"Kuruluş"_qs}, {Field::EpisodeInfo, u"S01E02"_qs}, {Field::Season, u"1"_qs}});
    copy.setValue(u"addedAt"_qs, u"2025-01-01"_qs);
    copy.setValue(Field::Type, u"Radyo"_qs);
    copy.setValue(Field::Url, u"http://other/1.mp4"_qs);
    QCOMPARE(copy.value(Field::ShowTitle), u"Kuruluş"_qs);
    QCOMPARE(copy.value(u"addedAt"), u"2025-01-01"_qs);
    QCOMPARE(copy.type(), u"Radyo"_qs);
    QCOMPARE(copy.url(), u"http://other/1.mp4"_qs);
    QCOMPARE(copy.logo(), u"http://logo.example.com/tr/a.png"_qs);
    QCOMPARE(copy.tvgName(), QString());
    QVERIFY(!original.has(Field::ShowTitle));
    QVERIFY(!original.contains(u"addedAt"));
    QCOMPARE(original.type(), u"Series"_qs);
    QCOMPARE(original.url(), u"http://iptv.example.net:8080/series/user/pass/1.mp4"_qs);
    QCOMPARE(c.channels.first(), original);
    // standalone() must compare equal and read the same address as the entry it came from.
    const ChannelEntry own = original.standalone();
    QCOMPARE(own, original);
    QCOMPARE(own.url(), original.url());
}

void TestChannelEntry::storedRecordsRoundTrip_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("readBack");
    // A favourite as the browser writes it: every field, grouping fields included.
    const QByteArray favourite =
        R"({"category":"Yerli Diziler","episodeInfo":"S01E02","logo":"","name":"Kuruluş S01E02","season":"1",)"
        R"("showTitle":"Kuruluş","tvgId":"","tvgName":"","type":"Series","url":"http://h/1.mp4"})";
    QTest::newRow("favourite") << favourite << favourite;
    QTest::newRow("history record with fields of its own")
        << QByteArray(R"({"name":"A","type":"Movie","url":"enc://x","urlHash":"756227931"})")
        << QByteArray(R"({"name":"A","type":"Movie","url":"enc://x","urlHash":"756227931"})");
    // Strings, numbers and booleans come back as text; null and arrays are dropped.
    QTest::newRow("numbers and booleans as text, null dropped")
        << QByteArray(R"({"name":"A","season":2,"rating":7.5,"hd":true,"tvgId":null,"tags":["x"]})")
        << QByteArray(R"({"hd":"true","name":"A","rating":"7.5","season":"2"})");
    // Values too large for an integer pass through a double, so they read back in its exponent
    // text form.
    QTest::newRow("numbers no integer holds")
        << QByteArray(R"({"name":1e300,"season":-9.3e18,"url":9223372036854775808})")
        << QByteArray(
               R"({"name":"1.0000000000000001e+300","season":"-9.3e+18","url":"9.2233720368547758e+18"})");
    QTest::newRow("empty") << QByteArray("{}") << QByteArray("{}");
}

// Reading from JSON and from a variant map must give equal entries. Both must write back the same
// compact JSON.
void TestChannelEntry::storedRecordsRoundTrip() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, readBack);
    const QJsonObject in = QJsonDocument::fromJson(stored).object();
    const ChannelEntry e = ChannelEntry::fromJsonObject(in);
    QCOMPARE(compact(e.toJsonObject()), readBack);
    const ChannelEntry viaMap = ChannelEntry::fromVariantMap(in.toVariantMap());
    QCOMPARE(viaMap, e);
    QCOMPARE(compact(QJsonObject::fromVariantMap(viaMap.toVariantMap())), readBack);
}

// The entry is taken out of a catalogue that is destroyed at the end of the block. One more copy
// is released on a worker thread, because the lambda captures the list by value and clears its own
// copy. The remaining copy must still read every field, and must also show the empty tvgId the
// parser set.
void TestChannelEntry::parsedEntriesOutliveTheirCatalogue() {
    QList<ChannelEntry> kept;
    {
        const Catalogue c = parsedSample();
        kept << c.channels.last();
    }
    // Released on another thread, read here: the counts are shared safely.
    const ChannelEntry copy = kept.first();
    QtConcurrent::run([kept]() mutable { kept.clear(); }).waitForFinished();
    kept.clear();
    QCOMPARE(copy.url(), u"http://iptv.example.net:8080/series/user/pass/2.mp4"_qs);
    QCOMPARE(copy.logo(), u"http://logo.example.com/tr/b.png"_qs);
    QCOMPARE(copy.tvgName(), u"Kuruluş S01E03"_qs);
    const QByteArray expected =
        "{\"category\":\"Yerli Diziler\",\"logo\":\"http://logo.example.com/tr/b.png\",\"name\":\"Kuruluş "
        "S01E03\","
        "\"tvgId\":\"\",\"tvgName\":\"Kuruluş S01E03\",\"type\":\"Series\","
        "\"url\":\"http://iptv.example.net:8080/series/user/pass/2.mp4\"}";
    QCOMPARE(compact(copy.toJsonObject()), expected);
}

// A parsed entry and one rebuilt from its JSON compare equal. A default entry equals one read from
// an empty object.
void TestChannelEntry::equalityComparesContent() {
    const Catalogue c = parsedSample();
    const ChannelEntry parsed = c.channels.first();
    const ChannelEntry rebuilt = ChannelEntry::fromJsonObject(parsed.toJsonObject());
    QCOMPARE(rebuilt, parsed);
    QVERIFY(parsed != c.channels.last());
    ChannelEntry without = rebuilt;
    without.remove(Field::TvgId);
    QVERIFY(without != parsed); // absent and empty differ
    QCOMPARE(ChannelEntry(), ChannelEntry::fromJsonObject({}));
}

// The title is 3 MiB and the logo is over 70 KiB, both past the 64 KiB mark. Setting a new field
// and then replacing the name must leave the other fields whole. The second, short entry parsed
// after them must be unaffected.
void TestChannelEntry::longFieldsKeepTheirText() {
    // Past 64 KiB an entry switches to another layout; a line of several
    // megabytes must still come through whole.
    const QByteArray title(3 * 1024 * 1024, 'T');
    const QByteArray logo = "http://l/" + QByteArray(70 * 1024, 'L');
    const Catalogue c = _parseM3U("#EXTINF:-1 tvg-logo=\"" + logo + "\" group-title=\"G\"," + title +
                                  "\nhttp://h/1.ts\n#EXTINF:-1,short\nhttp://h/2.ts\n");
    QCOMPARE(c.channels.size(), 2);
    ChannelEntry e = c.channels.first();
    QCOMPARE(e.name().size(), title.size());
    QCOMPARE(e.logo().toUtf8(), logo);
    QCOMPARE(e.url(), u"http://h/1.ts"_qs);
    QCOMPARE(e.category(), u"G"_qs);
    e.setValue(Field::Season, u"2"_qs);
    QCOMPARE(e.name().toUtf8(), title);
    QCOMPARE(e.value(Field::Season), u"2"_qs);
    e.setValue(Field::Name, u"kısa"_qs);
    QCOMPARE(e.name(), u"kısa"_qs);
    QCOMPARE(e.logo().toUtf8(), logo);
    QCOMPARE(c.channels.last().name(), u"short"_qs);
}

QTEST_GUILESS_MAIN(TestChannelEntry)
#include "tst_channel_entry.moc"
