// Entries without a guide id find their guide channel by name: the folding,
// the match against the display names (ambiguity, an id the guide knows), the
// display names the XMLTV reader keeps, and the guide service that makes the
// match on a worker and answers for it.
#include "guide/epg_service.h"
#include "guide/guide_names.h"
#include "guide/xmltv_parser.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "support/localhttpserver.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace korvala;
using test::HttpRoute;

namespace {

// Fixed instant shared by the guide document and the service's clock, so the hour-long programmes
// written around it count as on air at once.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2024-01-05T18:00:00Z"), Qt::ISODate);

// Builds a live playlist entry, and every entry gets the same URL; an empty tvg name or id gives
// the entry no hint beyond its title.
ChannelEntry live(const QString& name, const QString& tvgName = {}, const QString& tvgId = {}) {
    return ChannelEntry{{ChannelEntry::Field::Name, name},
                        {ChannelEntry::Field::TvgName, tvgName},
                        {ChannelEntry::Field::TvgId, tvgId},
                        {ChannelEntry::Field::Url, u"http://h/1.ts"_qs},
                        {ChannelEntry::Field::Type, u"Live"_qs}};
}

// The guide of these tests: id -> display names.
const QHash<QString, QStringList> kDisplayNames = {
    {u"trt1.tr"_qs, {u"TRT 1"_qs, u"TRT1 HD"_qs}},
    {u"cocuk.tr"_qs, {u"TRT Çocuk"_qs}},
    {u"show.tr"_qs, {u"Show TV"_qs}},
    {u"sport.a"_qs, {u"Spor Smart"_qs}},
    {u"sport.b"_qs, {u"SPOR-SMART 4K"_qs}}, // folds like sport.a: neither
    {u"tv.x"_qs, {u"TV"_qs}},
    {u"istanbul.tr"_qs, {u"İSTANBUL Şehir"_qs}},
};

// Collects the keys of kDisplayNames so the index knows every guide id and can refuse a name match
// for an entry whose own id is among them.
QSet<QString> ids() {
    QSet<QString> out;
    for (auto it = kDisplayNames.begin(); it != kDisplayNames.end(); ++it)
        out.insert(it.key());
    return out;
}

// Formats a time for XMLTV in UTC with a zero offset; kNow minus 1800 seconds gives
// "20240105173000 +0000".
QByteArray xmltvTime(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

// A guide whose channels the playlist names only by name.
QByteArray guideDocument() {
    // The display names carry outer blanks, a lang attribute and a sibling icon element, which
    // readerKeepsDisplayNames expects the reader to trim or ignore.
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    const QList<std::pair<QByteArray, QByteArray>> channels = {
        {"trt1.tr", "<display-name lang=\"tr\"> TRT 1 </display-name><display-name>TRT1 HD</display-name>"},
        {"cocuk.tr", "<display-name>TRT Çocuk</display-name><icon src=\"x\"/>"},
        {"a.tr", "<display-name>Spor Smart</display-name>"},
        {"b.tr", "<display-name>Spor Smart HD</display-name>"},
        {"silent.tr", "<display-name>Sessiz</display-name>"}, // no programmes
    };
    // All channel elements come first, then one programme per channel, running from half an hour
    // before kNow to half an hour after it.
    for (const auto& [id, names] : channels)
        doc += "<channel id=\"" + id + "\">" + names + "</channel>\n";
    for (const auto& [id, names] : channels) {
        // silent.tr keeps its channel element but gets no programme, which is what keeps it out of
        // displayNames.
        if (id == "silent.tr")
            continue;
        doc += "<programme start=\"" + xmltvTime(kNow.addSecs(-1800)) + "\" stop=\"" +
               xmltvTime(kNow.addSecs(1800)) + "\" channel=\"" + id + "\"><title>Now on " + id +
               "</title></programme>\n";
    }
    return doc + "</tv>\n";
}

} // namespace

class TestGuideNames : public QObject {
    Q_OBJECT
private slots:
    void fold_data();
    void fold();
    void match_data();
    void match();
    void readerKeepsDisplayNames();
    void serviceMatchesOnceItHasBoth();
};

void TestGuideNames::fold_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folded");
    QTest::newRow("blanks and case") << u" TRT  1 "_qs << u"trt1"_qs;
    QTest::newRow("quality words anywhere") << u"HD Kanal D FHD"_qs << u"kanald"_qs;
    QTest::newRow("4K and UHD") << u"Spor Smart 4K UHD"_qs << u"sporsmart"_qs;
    // HDTV is a single word, so only whole quality words are dropped and this name keeps every
    // letter.
    QTest::newRow("a quality word inside a name stays") << u"HDTV Shop"_qs << u"hdtvshop"_qs;
    QTest::newRow("trailing TV") << u"Show TV"_qs << u"show"_qs;
    QTest::newRow("TV inside stays") << u"TV8 HD"_qs << u"tv8"_qs;
    // TV is dropped only when it trails other text; alone it would otherwise fold to nothing.
    QTest::newRow("TV alone stays") << u"TV"_qs << u"tv"_qs;
    QTest::newRow("trailing TV after a quality word") << u"Show TV HD"_qs << u"show"_qs;
    // Turkish letters fold to plain Latin, so both ı and İ become i, while row 103 shows other
    // accented letters only lower-cased.
    QTest::newRow("Turkish letters") << u"TRT ÇOCUK Ğ Ş Ö Ü ı İ"_qs << u"trtcocukgsouii"_qs;
    QTest::newRow("punctuation") << u"Kanal-D (TR) | Haber!"_qs << u"kanaldtrhaber"_qs;
    QTest::newRow("other letters kept") << u"Télé Ünïcode"_qs << u"téléunïcode"_qs;
    // A name made only of quality words folds to an empty string.
    QTest::newRow("only quality words") << u"HD"_qs << QString();
}

void TestGuideNames::fold() {
    QFETCH(QString, name);
    QFETCH(QString, folded);
    QCOMPARE(foldChannelName(name), folded);
}

void TestGuideNames::match_data() {
    QTest::addColumn<ChannelEntry>("entry");
    QTest::addColumn<QString>("channel"); // empty: not matched by name
    QTest::newRow("exact display name") << live(u"TRT 1"_qs) << u"trt1.tr"_qs;
    QTest::newRow("second display name, HD dropped") << live(u"TRT1"_qs) << u"trt1.tr"_qs;
    QTest::newRow("with HD") << live(u"TRT 1 HD"_qs) << u"trt1.tr"_qs;
    QTest::newRow("Turkish letters spelled plain") << live(u"TRT Cocuk"_qs) << u"cocuk.tr"_qs;
    QTest::newRow("dotted capital I and ş") << live(u"istanbul sehir"_qs) << u"istanbul.tr"_qs;
    QTest::newRow("trailing TV on one side only") << live(u"Show"_qs) << u"show.tr"_qs;
    QTest::newRow("the guide name wins over the title")
        << live(u"Something else"_qs, u"TRT 1"_qs) << u"trt1.tr"_qs;
    // Spor Smart and SPOR-SMART 4K both fold to sporsmart, so the name is ambiguous and neither
    // sport.a nor sport.b is chosen.
    QTest::newRow("two channels fold alike: no match") << live(u"Spor Smart"_qs) << QString();
    QTest::newRow("a prefix is not a match") << live(u"TRT"_qs) << QString();
    // The entry's own id show.tr is in ids(), so the entry keeps it and no name match is recorded
    // even though TRT 1 would fold to trt1.tr.
    QTest::newRow("an id the guide knows is never matched by name")
        << live(u"TRT 1"_qs, {}, u"show.tr"_qs) << QString();
    QTest::newRow("an id the guide lacks is matched by name")
        << live(u"TRT 1"_qs, {}, u"trt1.old"_qs) << u"trt1.tr"_qs;
    ChannelEntry film = live(u"TRT 1"_qs);
    film.setValue(ChannelEntry::Field::Type, u"Movie"_qs);
    QTest::newRow("films are not matched") << film << QString();
}

void TestGuideNames::match() {
    QFETCH(ChannelEntry, entry);
    QFETCH(QString, channel);
    // A fresh index is built for each row from the same guide names and ids.
    const GuideNameIndex index = GuideNameIndex::build(kDisplayNames, ids());
    // Other folds to no guide name, so match.size() counts only the row's entry, and the result is
    // looked up by entryGuideName rather than by title.
    const GuideNameMatch match = matchGuideNames({entry, live(u"Other"_qs)}, index);
    QCOMPARE(match.value(entryGuideName(entry)), channel);
    QCOMPARE(match.size(), channel.isEmpty() ? 0 : 1);
}

void TestGuideNames::readerKeepsDisplayNames() {
    const XmlTvGuide guide = _parseXmlTv(guideDocument(), kNow);
    QCOMPARE(guide.displayNames().value(u"trt1.tr"_qs), QStringList({u"TRT 1"_qs, u"TRT1 HD"_qs}));
    QCOMPARE(guide.displayNames().value(u"cocuk.tr"_qs), QStringList({u"TRT Çocuk"_qs}));
    // Only channels with programmes: a name without programmes matches nothing.
    QVERIFY(!guide.displayNames().contains(u"silent.tr"_qs));
    // Exactly four remain: trt1.tr, cocuk.tr, a.tr and b.tr, the channels that have programmes.
    QCOMPARE(guide.displayNames().size(), 4);
}

void TestGuideNames::serviceMatchesOnceItHasBoth() {
    test::LocalHttpServer server;
    server.setRoute(u"/guide.xml"_qs, HttpRoute::ok(guideDocument(), "text/xml"));
    HttpClientFactory factory;
    FixedClock clock{kNow};
    EpgService service{&factory, &clock};
    QSignalSpy matched(&service, &EpgService::channelsMatched);

    // Expected: TRT 1 HD goes to trt1.tr and trt çocuk to cocuk.tr, Spor Smart folds like both
    // a.tr and b.tr, and Kanal already carries cocuk.tr, so two entries are matched by name.
    const QList<ChannelEntry> catalogue = {live(u"TRT 1 HD"_qs), live(u"trt çocuk"_qs),
                                           live(u"Spor Smart"_qs), live(u"Kanal"_qs, {}, u"cocuk.tr"_qs)};
    service.setCatalogue(catalogue);
    QCOMPARE(matched.size(), 0); // no guide yet
    QCoro::waitFor(service.loadEpg(server.url(u"/guide.xml"_qs).toString()));
    // The worker may emit before wait starts listening, so a signal already counted also passes.
    QVERIFY(matched.wait(5000) || matched.size() == 1);
    QCOMPARE(service.matchedNames(), 2);
    QCOMPARE(service.channelFor(catalogue[0]), u"trt1.tr"_qs);
    // The matched channel has programmes in the document; FixedClock at kNow makes the programme
    // around kNow the current one.
    QCOMPARE(service.getCurrentProgram(service.channelFor(catalogue[1]))->title, u"Now on cocuk.tr"_qs);
    QCOMPARE(service.channelFor(catalogue[2]), QString());
    QCOMPARE(service.channelFor(catalogue[3]), u"cocuk.tr"_qs);

    // The same catalogue again: no new match. Another one: matched again.
    service.setCatalogue(catalogue);
    // An unchanged catalogue starts no new match, so the count stays at one.
    QCOMPARE(matched.size(), 1);
    service.setCatalogue({live(u"TRT1"_qs)});
    // The old match is gone at once (a quick worker may already have put the
    // new one in its place).
    QCOMPARE(service.channelFor(catalogue[1]), QString());
    // QTRY_COMPARE spins the event loop until the worker's second signal arrives or it times out.
    QTRY_COMPARE(matched.size(), 2);
    QCOMPARE(service.matchedNames(), 1);
    QCOMPARE(service.channelFor(live(u"TRT1"_qs)), u"trt1.tr"_qs);

    // A reset forgets the match with the guide.
    service.reset();
    // After reset the entry that was matched a moment ago resolves to no channel.
    QCOMPARE(service.channelFor(live(u"TRT1"_qs)), QString());
}

QTEST_GUILESS_MAIN(TestGuideNames)
#include "tst_guide_names.moc"
