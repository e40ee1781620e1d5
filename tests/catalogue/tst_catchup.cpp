// Archive addresses of past programmes: what a playlist line says about its
// archive, and the address built for a programme from it.
#include "catalogue/catchup.h"
#include "catalogue/m3u_parser.h"
#include "catalogue/xtream_client.h"
#include "i18n/localisation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using korvala::CatchupMode;
using korvala::CatchupRefusal;
using korvala::ChannelEntry;

namespace {

// The entry of one #EXTINF line (attributes given) under a header.
ChannelEntry parsedLine(const QString& header, const QString& attributes, const QString& url) {
    // Builds one playlist: header attributes on the #EXTM3U line, then a single #EXTINF with
    // tvg-id "a", the given attributes, the name A and the url.
    const korvala::Catalogue c =
        korvala::_parseM3U(u"#EXTM3U "_qs + header + u"\n#EXTINF:-1 tvg-id=\"a\" "_qs + attributes +
                           u",A\n"_qs + url + u"\n"_qs);
    // value(0) gives an empty entry when the parse yields none, which callers catch with
    // isEmpty().
    return c.channels.value(0);
}

QDateTime utc(const QString& iso) {
    // ISO text without an offset is read as local time. setTimeZone then relabels the same
    // wall-clock fields as UTC, so results do not depend on the machine's zone.
    QDateTime t = QDateTime::fromString(iso, Qt::ISODate);
    t.setTimeZone(QTimeZone::utc());
    return t;
}

// Maps each refusal to the "!..." text used in the expected column of address_data. None maps to
// an empty string.
QString refusalName(CatchupRefusal refusal) {
    switch (refusal) {
    case CatchupRefusal::None:
        return {};
    case CatchupRefusal::NoArchive:
        return u"!no archive"_qs;
    case CatchupRefusal::NotYetAired:
        return u"!not aired"_qs;
    case CatchupRefusal::TooOld:
        return u"!too old"_qs;
    case CatchupRefusal::NoAddressForm:
        return u"!no form"_qs;
    case CatchupRefusal::NoProgrammeId:
        return u"!no id"_qs;
    case CatchupRefusal::AddressRefused:
        return u"!refused"_qs;
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

// 2026-01-10 20:05:07 UTC; the programme lasts 90 minutes and began an hour ago.
constexpr auto kStart = "2026-01-10T20:05:07";
// The unix seconds of kStart read as UTC. address_data derives the end as kS + 5400 and "now" as
// kS + 3600 from it.
constexpr qint64 kS = 1768075507;

} // namespace

class TestCatchup : public QObject {
    Q_OBJECT

private slots:
    void readsAttributes_data();
    void readsAttributes();
    void keepsTheOtherFields();
    void address_data();
    void address();
    void serverZone_data();
    void serverZone();
    void xtreamArchive_data();
    void xtreamArchive();
    void largeSource();
    void refusalTexts();
};

// Each row gives header attributes, line attributes and the expected result.
void TestCatchup::readsAttributes_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("attributes");
    // mode|days|correction|source; empty: no archive
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const QString& header, const QString& attributes,
                  const QString& expected) { QTest::newRow(name) << header << attributes << expected; };
    row("nothing", {}, {}, {});
    row("own", {}, uR"(catchup="default" catchup-source="http://a/{utc}" catchup-days="3")"_qs,
        u"default|3||http://a/{utc}"_qs);
    // Without any days attribute the archive defaults to 7 days.
    row("no days: a week", {}, uR"(catchup="append" catchup-source="?t={utc}")"_qs, u"append|7||?t={utc}"_qs);
    // Attributes on the #EXTM3U line act as defaults for every item, and the line's own attributes
    // override them one by one.
    row("header defaults", uR"(catchup="shift" catchup-days="2" catchup-correction="1.5")"_qs, {},
        u"shift|2|1.5|"_qs);
    row("override one attribute", uR"(catchup="default" catchup-days="2" catchup-source="http://h/{utc}")"_qs,
        uR"(catchup-days="5")"_qs, u"default|5||http://h/{utc}"_qs);
    row("own mode over header's", uR"(catchup="shift")"_qs, uR"(catchup-type="flussonic")"_qs,
        u"flussonic|7||"_qs);
    // An empty value falls back to the header's value instead of clearing it.
    row("empty value counts as not given", uR"(catchup="shift" catchup-days="4")"_qs,
        uR"(catchup="" catchup-days="")"_qs, u"shift|4||"_qs);
    // catchup-type works like catchup, and the mode is lower-cased, so "VOD" reads as vod.
    row("catchup-type", {}, uR"(catchup-type="VOD" catchup-source="http://v/{catchup-id}")"_qs,
        u"vod|7||http://v/{catchup-id}"_qs);
    row("catchup wins over catchup-type", {}, uR"(catchup-type="vod" catchup="xc")"_qs, u"xc|7||"_qs);
    row("mode ignores case", {}, uR"(catchup="Flussonic-HLS")"_qs, u"flussonic|7||"_qs);
    // fs, flussonic-ts and Flussonic-HLS all fold into the single flussonic mode.
    row("fs", {}, uR"(catchup="fs")"_qs, u"flussonic|7||"_qs);
    row("flussonic-ts", {}, uR"(catchup="flussonic-ts")"_qs, u"flussonic|7||"_qs);
    // An unknown mode gives no archive at all, even when days are given.
    row("unknown mode", {}, uR"(catchup="rewind" catchup-days="3")"_qs, {});
    // timeshift or tvg-rec alone imply shift mode, with their value as the days.
    row("timeshift alone is shift", {}, uR"(timeshift="4")"_qs, u"shift|4||"_qs);
    row("tvg-rec alone is shift", {}, uR"(tvg-rec="2")"_qs, u"shift|2||"_qs);
    row("header timeshift", uR"(timeshift="3")"_qs, {}, u"shift|3||"_qs);
    // Days are taken from catchup-days first, then timeshift, then tvg-rec.
    row("days before timeshift", {}, uR"(catchup="default" catchup-days="2" timeshift="9")"_qs,
        u"default|2||"_qs);
    row("timeshift before tvg-rec", {}, uR"(catchup="default" timeshift="3" tvg-rec="9")"_qs,
        u"default|3||"_qs);
    // A source without any mode gives no archive.
    row("source alone: nothing", {}, uR"(catchup-source="http://a/{utc}")"_qs, {});
    // Days must be a positive whole number in plain digits. Negative, exponent, text, zero and
    // fractional values all give the default of 7.
    row("negative days", {}, uR"(catchup="shift" catchup-days="-3")"_qs, u"shift|7||"_qs);
    row("exponent days", {}, uR"(catchup="shift" catchup-days="1e9")"_qs, u"shift|7||"_qs);
    row("text days", {}, uR"(catchup="shift" catchup-days="week")"_qs, u"shift|7||"_qs);
    row("zero days", {}, uR"(catchup="shift" catchup-days="0")"_qs, u"shift|7||"_qs);
    row("fraction days", {}, uR"(catchup="shift" catchup-days="1.5")"_qs, u"shift|7||"_qs);
    // An invalid own value falls back to the header's days, not to 7.
    row("bad own days take the header's", uR"(catchup-days="2")"_qs,
        uR"(catchup="shift" catchup-days="x")"_qs, u"shift|2||"_qs);
    // An unreadable correction counts as none, but a negative fraction such as -0.5 is kept.
    row("text correction", {}, uR"(catchup="shift" catchup-correction="two")"_qs, u"shift|7||"_qs);
    row("negative fraction correction", {}, uR"(catchup="shift" catchup-correction="-0.5")"_qs,
        u"shift|7|-0.5|"_qs);
}

// Renders the info as mode|days|correction|source, with the correction empty when zero, to compare
// with the expected column.
void TestCatchup::readsAttributes() {
    QFETCH(QString, header);
    QFETCH(QString, attributes);
    QFETCH(QString, expected);
    const ChannelEntry entry = parsedLine(header, attributes, u"http://h/1.ts"_qs);
    QVERIFY(!entry.isEmpty());
    const korvala::CatchupInfo info = korvala::catchupOf(entry);
    if (expected.isEmpty()) {
        QVERIFY(!info.isValid());
        // No archive also means the entry carries no "catchup" field.
        QVERIFY(!entry.contains(u"catchup"));
        return;
    }
    const QString got = korvala::catchupModeName(info.mode) + u'|' + QString::number(info.days) + u'|' +
                        (info.correctionHours == 0 ? QString() : QString::number(info.correctionHours)) +
                        u'|' + info.source;
    QCOMPARE(got, expected);
}

void TestCatchup::keepsTheOtherFields() {
    // Request headers, guide shift and channel number beside the archive, on
    // items that repeat the item before's and items that do not.
    const korvala::Catalogue c = korvala::_parseM3U(
        QByteArray("#EXTM3U catchup=\"shift\" catchup-days=\"2\"\n"
                   "#EXTINF:-1 tvg-id=\"a\",A\n#EXTVLCOPT:http-user-agent=Lab/1\nhttp://h/a.ts\n"
                   "#EXTINF:-1 tvg-id=\"b\",B\n#EXTVLCOPT:http-user-agent=Lab/1\nhttp://h/b.ts\n"
                   "#EXTINF:-1 tvg-id=\"c\" catchup-days=\"4\" tvg-shift=\"1\" tvg-chno=\"9\",C\n"
                   "#EXTVLCOPT:http-user-agent=Lab/1\nhttp://h/c.ts\n"
                   "#EXTINF:-1 tvg-id=\"d\",D\nhttp://h/d.ts\n"));
    QCOMPARE(c.channels.size(), 4);
    // The key lists give the order keys() must return: the base fields, then the extra fields in
    // the order listed.
    const QStringList base{u"name"_qs, u"tvgName"_qs,  u"tvgId"_qs, u"url"_qs,
                           u"logo"_qs, u"category"_qs, u"type"_qs};
    const QStringList withAgent = base + QStringList{u"catchup"_qs, u"catchupDays"_qs, u"userAgent"_qs};
    const QStringList withAll =
        base + QStringList{u"catchup"_qs, u"catchupDays"_qs, u"tvgChno"_qs, u"tvgShift"_qs, u"userAgent"_qs};
    // D has no options of its own, yet it still carries the header's archive fields.
    const QStringList alone = base + QStringList{u"catchup"_qs, u"catchupDays"_qs};
    QCOMPARE(c.channels[0].keys(), withAgent);
    QCOMPARE(c.channels[1].keys(), withAgent);
    QCOMPARE(c.channels[2].keys(), withAll);
    QCOMPARE(c.channels[3].keys(), alone);
    QCOMPARE(c.channels[1].value(u"userAgent"), u"Lab/1"_qs);
    // Header days reach items that give none, and C's own catchup-days of 4 overrides them.
    QCOMPARE(c.channels[1].value(u"catchupDays"), u"2"_qs);
    QCOMPARE(c.channels[2].value(u"catchupDays"), u"4"_qs);
    QCOMPARE(c.channels[2].value(u"tvgShift"), u"1"_qs);
    QCOMPARE(c.channels[3].value(u"catchupDays"), u"2"_qs);
}

void TestCatchup::address_data() {
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("duration");
    // Seconds from the programme's start to "now". Zero or a negative value means it has not
    // begun.
    QTest::addColumn<int>("sinceStart"); // now - start
    QTest::addColumn<QString>("catchupId");
    QTest::addColumn<QString>("expected"); // the address, or "!" and the refusal
    // s is the start, e the end after 90 minutes (start + 5400), and n is "now" (start + 3600),
    // all in unix seconds.
    const QString s = QString::number(kS), e = QString::number(kS + 5400), n = QString::number(kS + 3600);
    const QString live = u"http://h.example/live/7.ts"_qs;
    // Row defaults: a programme at kStart, 90 minutes long, begun an hour ago, with no programme
    // id.
    auto row = [&](const char* name, const QString& attributes, const QString& url, const QString& expected,
                   const QString& id = {}, const char* start = kStart, int duration = 5400,
                   int sinceStart = 3600) {
        QTest::newRow(name) << attributes << url << QString::fromLatin1(start) << duration << sinceStart << id
                            << expected;
    };
    // shift appends utc=start and lutc=now to the live address, joining with & when the address
    // already has a query.
    row("shift", uR"(catchup="shift")"_qs, live, live + u"?utc="_qs + s + u"&lutc="_qs + n);
    row("shift keeps a query", uR"(catchup="shift")"_qs, live + u"?token=ab"_qs,
        live + u"?token=ab&utc="_qs + s + u"&lutc="_qs + n);
    row("shift ignores a source", uR"(catchup="shift" catchup-source="http://other/{utc}")"_qs, live,
        live + u"?utc="_qs + s + u"&lutc="_qs + n);
    row("timeshift", uR"(timeshift="2")"_qs, live, live + u"?utc="_qs + s + u"&lutc="_qs + n);
    row("default without source", uR"(catchup="default")"_qs, live,
        live + u"?utc="_qs + s + u"&lutc="_qs + n);
    // {utc} and ${start} give the start; {utcend} and ${end} give the end; {lutc}, ${now} and
    // ${timestamp} give "now". All are unix seconds.
    row("unix placeholders",
        uR"(catchup="default" catchup-source="http://a/p?{utc}/{utcend}/{lutc}/${start}/${end}/${now}/${timestamp}")"_qs,
        live, u"http://a/p?%1/%2/%3/%1/%2/%3/%3"_qs.arg(s, e, n));
    // {duration} is 5400 s. {duration:N} and {offset:N} divide by N and drop the fraction: 5400/60
    // = 90, 5400/7 = 771, 3600/60 = 60, 3600/7 = 514.
    row("durations and offsets",
        uR"(catchup="default" catchup-source="http://a/?{duration}/{duration:60}/{duration:7}/{offset:1}/{offset:60}/{offset:7}")"_qs,
        live, u"http://a/?5400/90/771/3600/60/514"_qs);
    // Calendar fields give the start in UTC: 2026/01/10/20/05/07.
    row("calendar fields", uR"(catchup="default" catchup-source="http://a/{Y}/{m}/{d}/{H}/{M}/{S}")"_qs, live,
        u"http://a/2026/01/10/20/05/07"_qs);
    // utcend is 20:05:07 plus 90 minutes, so YmdHM gives 202601102135. lutc is 21:05:07, which
    // prints as 21:05 with H:M.
    row("formats",
        uR"(catchup="default" catchup-source="http://a/{utc:Y-m-d_H.M.S}/{utcend:YmdHM}/{lutc:H:M}/x")"_qs,
        live, u"http://a/2026-01-10_20.05.07/202601102135/21:05/x"_qs);
    // ${(b)...} formats the start and ${(e)...} the end, each with a Qt date pattern.
    row("patterns",
        uR"(catchup="default" catchup-source="http://a/${(b)yyyyMMdd-HHmmss}/${(e)dd.MM.yyyy HH:mm}")"_qs,
        live, u"http://a/20260110-200507/10.01.2026 21:35"_qs);
    // A 2-hour correction moves every calendar field (start hour 20 to 22, end hour 21 to 23) but
    // leaves {utc} as the unmoved unix seconds.
    row("correction moves calendar fields only",
        uR"(catchup="default" catchup-correction="2" catchup-source="http://a/{utc}/{H}/{utc:H}/${(b)HH}/${(e)HH}")"_qs,
        live, u"http://a/%1/22/22/22/23"_qs.arg(s));
    // A -1.5 hour correction moves the start from 20:05 to 18:35 and "now" from 21:05 to 19:35.
    row("fractional negative correction",
        uR"(catchup="default" catchup-correction="-1.5" catchup-source="http://a/{H}:{M}/{lutc:H:M}")"_qs,
        live, u"http://a/18:35/19:35"_qs);
    // "2h" is unreadable, so the hour stays at 20.
    row("bad correction counts as 0",
        uR"(catchup="default" catchup-correction="2h" catchup-source="http://a/{H}")"_qs, live,
        u"http://a/20"_qs);
    // Unknown names, a divisor of 0 or x, and an unclosed brace are copied as written. In "{{utc}"
    // the first brace is literal and {utc} still expands.
    row("unknown placeholders stay",
        uR"(catchup="default" catchup-source="http://a/{foo}/${bar}/{duration:0}/{offset:x}/{utcx:Y}/{{utc}/{H")"_qs,
        live, u"http://a/{foo}/${bar}/{duration:0}/{offset:x}/{utcx:Y}/{%1/{H"_qs.arg(s));
    // Without a programme id, {catchup-id} stays literal. Given one, it is replaced in default
    // mode too.
    row("catchup-id outside vod", uR"(catchup="default" catchup-source="http://a/{catchup-id}/{utc}")"_qs,
        live, u"http://a/{catchup-id}/"_qs + s);
    row("catchup-id given outside vod", uR"(catchup="default" catchup-source="http://a/{catchup-id}")"_qs,
        live, u"http://a/p42"_qs, u"p42"_qs);
    // append adds the expanded source to the end of the live address, giving ?start=s&d=90 here.
    row("append", uR"(catchup="append" catchup-source="?start={utc}&d={duration:60}")"_qs, live,
        live + u"?start="_qs + s + u"&d=90"_qs);
    // Without a source, append has nothing to add, while default falls back to the shift form.
    row("append without source", uR"(catchup="append")"_qs, live, u"!no form"_qs);
    // Flussonic ignores any source and rewrites the file name while keeping the query: mpegts
    // becomes timeshift_abs-<start>.ts, and index.m3u8 becomes timeshift_rel-<now - start>.m3u8
    // (3600 here). mono.m3u8 keeps its mono- prefix.
    row("flussonic ts", uR"(catchup="flussonic")"_qs, u"http://f.example/ch1/mpegts?token=q"_qs,
        u"http://f.example/ch1/timeshift_abs-%1.ts?token=q"_qs.arg(s));
    row("flussonic hls", uR"(catchup="fs" catchup-source="ignored")"_qs,
        u"https://f.example/a/b/index.m3u8"_qs, u"https://f.example/a/b/timeshift_rel-3600.m3u8"_qs);
    row("flussonic mono", uR"(catchup="flussonic-hls")"_qs, u"http://f.example/ch1/mono.m3u8?x=1&y=2"_qs,
        u"http://f.example/ch1/mono-timeshift_rel-3600.m3u8?x=1&y=2"_qs);
    // Any other file name, or no folder before the file, gives no address form.
    row("flussonic other file", uR"(catchup="flussonic")"_qs, u"http://f.example/ch1/video.m3u8"_qs,
        u"!no form"_qs);
    row("flussonic without path", uR"(catchup="flussonic")"_qs, u"http://f.example/mpegts"_qs,
        u"!no form"_qs);
    // xc takes the last three path segments as user, password and stream id. It builds
    // /timeshift/user/pass/<minutes>/<start as Y-m-d:H-M>/<id>.<ext>, here 90 minutes, and drops
    // the live segment.
    row("xc", uR"(catchup="xc")"_qs, u"http://x.example:8080/live/u1/p1/42.ts"_qs,
        u"http://x.example:8080/timeshift/u1/p1/90/2026-01-10:20-05/42.ts"_qs);
    row("xc without live, hls", uR"(catchup="xc")"_qs, u"http://x.example/u1/p1/42.m3u8"_qs,
        u"http://x.example/timeshift/u1/p1/90/2026-01-10:20-05/42.m3u8"_qs);
    // With no extension, .ts is used.
    row("xc without extension", uR"(catchup="xc")"_qs, u"http://x.example/u1/p1/42"_qs,
        u"http://x.example/timeshift/u1/p1/90/2026-01-10:20-05/42.ts"_qs);
    // A 90-second programme rounds up to 2 minutes.
    row("xc rounds minutes up", uR"(catchup="xc")"_qs, u"http://x.example/u1/p1/42.ts"_qs,
        u"http://x.example/timeshift/u1/p1/2/2026-01-10:20-05/42.ts"_qs, {}, kStart, 90, 60);
    // A 3-hour correction moves the start from 20:05 to 23:05.
    row("xc with correction", uR"(catchup="xc" catchup-correction="3")"_qs,
        u"http://x.example/u1/p1/42.ts"_qs, u"http://x.example/timeshift/u1/p1/90/2026-01-10:23-05/42.ts"_qs);
    // Any query, or a path that is not user/pass/id, gives no form.
    row("xc refuses a query", uR"(catchup="xc")"_qs, u"http://x.example/u1/p1/42.ts?t=1"_qs, u"!no form"_qs);
    row("xc other form", uR"(catchup="xc")"_qs, u"http://x.example/play/42.ts"_qs, u"!no form"_qs);
    // vod substitutes the programme id, and refuses with "no id" when none is given.
    row("vod", uR"(catchup="vod" catchup-source="http://v.example/{catchup-id}.m3u8?s={utc}")"_qs, live,
        u"http://v.example/ev-9.m3u8?s="_qs + s, u"ev-9"_qs);
    row("vod without id", uR"(catchup="vod" catchup-source="http://v.example/{catchup-id}")"_qs, live,
        u"!no id"_qs);
    row("no archive", {}, live, u"!no archive"_qs);
    // Only web addresses are built; the file: and edl: schemes are refused.
    row("other scheme", uR"(catchup="default" catchup-source="file:///etc/passwd?{utc}")"_qs, live,
        u"!refused"_qs);
    row("mpv protocol", uR"(catchup="default" catchup-source="edl://x.ts,start={utc}")"_qs, live,
        u"!refused"_qs);
    // weekAgo is exactly 7 * 86400 seconds before kStart, so utc = 1768075507 - 604800 =
    // 1767470707 while "now" is kS.
    const char* weekAgo = "2026-01-03T20:05:07";
    // Age is measured from the programme's start, and exactly the archive's full length is still
    // accepted. One second more is too old.
    row("exactly at the archive's start", uR"(catchup="shift" catchup-days="7")"_qs, live,
        live + u"?utc=1767470707&lutc=1768075507"_qs, {}, weekAgo, 1800, 7 * 86400);
    row("a second older", uR"(catchup="shift" catchup-days="7")"_qs, live, u"!too old"_qs, {}, weekAgo, 1800,
        7 * 86400 + 1);
    // With a one-day archive, 86401 seconds is too old even though the 1800 s programme ended
    // within the day, so the start is what counts.
    row("one day archive", uR"(catchup="shift" catchup-days="1")"_qs, live, u"!too old"_qs, {}, kStart, 1800,
        86400 + 1);
    // A programme plays only once "now" is strictly after its start: 0 and -60 are not aired,
    // while 1 plays with lutc = kS + 1.
    row("starting now", uR"(catchup="shift")"_qs, live, u"!not aired"_qs, {}, kStart, 1800, 0);
    row("future", uR"(catchup="shift")"_qs, live, u"!not aired"_qs, {}, kStart, 1800, -60);
    row("running plays from its start", uR"(catchup="shift")"_qs, live,
        live + u"?utc="_qs + s + u"&lutc="_qs + QString::number(kS + 1), {}, kStart, 1800, 1);
}

void TestCatchup::address() {
    QFETCH(QString, attributes);
    QFETCH(QString, live);
    QFETCH(QString, start);
    QFETCH(int, duration);
    QFETCH(int, sinceStart);
    QFETCH(QString, catchupId);
    QFETCH(QString, expected);
    const ChannelEntry entry = parsedLine({}, attributes, live);
    QVERIFY(!entry.isEmpty());
    const QDateTime s = utc(start);
    const korvala::CatchupAddress got =
        korvala::catchupAddress(entry, s, s.addSecs(duration), s.addSecs(sinceStart), catchupId);
    if (expected.startsWith(u'!')) {
        QCOMPARE(refusalName(got.refusal), expected);
        // A refusal always comes with an empty url.
        QVERIFY(got.url.isEmpty());
    } else {
        QCOMPARE(got.url, expected);
        QCOMPARE(got.refusal, CatchupRefusal::None);
    }
}

void TestCatchup::serverZone_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("expected");
    // Berlin leaves winter time at 01:00 UTC on 29 March 2026 and returns at
    // 01:00 UTC on 25 October: the same hour of UTC reads an hour apart.
    QTest::newRow("before spring change") << u"2026-03-29T00:30:00"_qs << u"2026-03-29:01-30"_qs;
    // 01:30 UTC after the spring change is 03:30 in summer time (UTC+2), while 00:30 before it is
    // 01:30 (UTC+1).
    QTest::newRow("after spring change") << u"2026-03-29T01:30:00"_qs << u"2026-03-29:03-30"_qs;
    QTest::newRow("before autumn change") << u"2026-10-25T00:30:00"_qs << u"2026-10-25:02-30"_qs;
    // In autumn, 00:30 UTC under summer time and 01:30 UTC under winter time both read 02:30.
    QTest::newRow("after autumn change") << u"2026-10-25T01:30:00"_qs << u"2026-10-25:02-30"_qs;
}

void TestCatchup::serverZone() {
    QFETCH(QString, start);
    QFETCH(QString, expected);
    // Built by hand rather than parsed, so that catchupZone can be set directly.
    const ChannelEntry entry{{ChannelEntry::Field::Name, u"A"_qs},
                             {ChannelEntry::Field::Url, u"http://x.example/live/u/p/5.ts"_qs}};
    ChannelEntry archived = entry;
    archived.setValue(u"catchup"_qs, u"xc"_qs);
    archived.setValue(u"catchupDays"_qs, u"3"_qs);
    archived.setValue(u"catchupZone"_qs, u"Europe/Berlin"_qs);
    QCOMPARE(korvala::catchupOf(archived).zone, u"Europe/Berlin"_qs);
    const QDateTime s = utc(start);
    const korvala::CatchupAddress got =
        korvala::catchupAddress(archived, s, s.addSecs(3600), s.addSecs(7200));
    QCOMPARE(got.url, u"http://x.example/timeshift/u/p/60/"_qs + expected + u"/5.ts"_qs);
    // Unix seconds never move with the zone.
    ChannelEntry defaultMode = archived;
    defaultMode.setValue(u"catchup"_qs, u"default"_qs);
    defaultMode.setValue(u"catchupSource"_qs, u"http://a/{utc}/{H}"_qs);
    QCOMPARE(korvala::catchupAddress(defaultMode, s, s.addSecs(3600), s.addSecs(7200)).url,
             u"http://a/%1/%2"_qs.arg(s.toSecsSinceEpoch()).arg(expected.right(5).left(2)));
}

void TestCatchup::xtreamArchive_data() {
    QTest::addColumn<QByteArray>("stream"); // the members of one get_live_streams item
    QTest::addColumn<QByteArray>("serverInfo");
    QTest::addColumn<QString>("expected"); // mode|days|zone; empty: no archive
    const QByteArray istanbul = R"({"timezone": "Europe/Istanbul"})";
    QTest::newRow("archive") << QByteArray(R"("tv_archive": 1, "tv_archive_duration": 3)") << istanbul
                             << u"xc|3|Europe/Istanbul"_qs;
    QTest::newRow("as text") << QByteArray(R"("tv_archive": "1", "tv_archive_duration": "5")") << istanbul
                             << u"xc|5|Europe/Istanbul"_qs;
    QTest::newRow("no archive") << QByteArray(R"("tv_archive": 0, "tv_archive_duration": 3)") << istanbul
                                << QString();
    QTest::newRow("no member") << QByteArray(R"("name": "x")") << istanbul << QString();
    QTest::newRow("duration zero: a week") << QByteArray(R"("tv_archive": 1, "tv_archive_duration": 0)")
                                           << istanbul << u"xc|7|Europe/Istanbul"_qs;
    QTest::newRow("duration text: a week") << QByteArray(R"("tv_archive": 1, "tv_archive_duration": "x")")
                                           << istanbul << u"xc|7|Europe/Istanbul"_qs;
    QTest::newRow("unknown zone: UTC") << QByteArray(R"("tv_archive": 1, "tv_archive_duration": 2)")
                                       << QByteArray(R"({"timezone": "Mars/Olympus"})") << u"xc|2|"_qs;
    QTest::newRow("no server_info: UTC")
        << QByteArray(R"("tv_archive": 1, "tv_archive_duration": 2)") << QByteArray("null") << u"xc|2|"_qs;
}

void TestCatchup::xtreamArchive() {
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, serverInfo);
    QFETCH(QString, expected);
    // Wraps server_info in a minimal login reply. The "null" row makes server_info a JSON null.
    const QJsonDocument login =
        QJsonDocument::fromJson(R"({"user_info": {"auth": 1}, "server_info": )" + serverInfo + "}");
    QVERIFY(login.isObject());
    korvala::XtreamAccount account{u"http://x.example:8080"_qs, u"u"_qs, u"p"_qs};
    // The zone read from the login reply is kept on the account and reaches each built entry.
    account.zone = korvala::xtreamServerZone(login);
    const QJsonArray streams =
        QJsonDocument::fromJson(R"([{"stream_id": 7, "name": "A", )" + stream + "}]").array();
    QCOMPARE(streams.size(), 1);
    const QList<ChannelEntry> items = korvala::liveItems(streams, account, {});
    QCOMPARE(items.size(), 1);
    const korvala::CatchupInfo info = korvala::catchupOf(items[0]);
    // Uses the same mode|days|zone rendering as the expected column.
    const QString got = info.isValid() ? korvala::catchupModeName(info.mode) + u'|' +
                                             QString::number(info.days) + u'|' + info.zone
                                       : QString();
    QCOMPARE(got, expected);
    if (!info.isValid())
        return;
    // The panel's own form, in its zone: 2026-01-10 20:05 UTC is 23:05 in Istanbul.
    const QDateTime s = utc(QString::fromLatin1(kStart));
    // An empty zone means UTC, so the start stays 20:05; Istanbul is three hours ahead, giving
    // 23:05. 1800 s gives 30 minutes.
    const QString day = info.zone.isEmpty() ? u"2026-01-10:20-05"_qs : u"2026-01-10:23-05"_qs;
    QCOMPARE(korvala::catchupAddress(items[0], s, s.addSecs(1800), s.addSecs(3600)).url,
             u"http://x.example:8080/timeshift/u/p/30/"_qs + day + u"/7.ts"_qs);
}

void TestCatchup::largeSource() {
    // Braces, placeholders and text up to the longest source taken: one
    // pass, nothing lost; an address that names no web host is refused.
    const QString piece = u"{utc}{{{{}${x{{duration:60}"_qs;
    QString source = u"http://a.example/"_qs;
    // Grows the source to just under 16 KiB: 17 + 606 * 27 = 16379 characters.
    while (source.size() + piece.size() <= 16 * 1024)
        source += piece;
    const QDateTime s = utc(QString::fromLatin1(kStart));
    ChannelEntry entry{{ChannelEntry::Field::Name, u"A"_qs}, {ChannelEntry::Field::Url, u"http://h/1.ts"_qs}};
    entry.setValue(u"catchup"_qs, u"default"_qs);
    entry.setValue(u"catchupSource"_qs, source);
    korvala::CatchupAddress got = korvala::catchupAddress(entry, s, s.addSecs(5400), s.addSecs(60));
    QCOMPARE(got.refusal, CatchupRefusal::None);
    QVERIFY(got.url.startsWith(u"http://a.example/1768075507{{{{}${x{90"_qs));
    // (16379 - 17) / 27 = 606 copies, each expanded once, so nothing is dropped or expanded twice.
    QCOMPARE(got.url.count(u"1768075507{{{{}${x{90"_qs), (source.size() - 17) / piece.size());
    // The same text after the first 11 characters, behind a javascript: scheme, is refused as an
    // address.
    entry.setValue(u"catchupSource"_qs, u"javascript:"_qs + source.sliced(11));
    QCOMPARE(korvala::catchupAddress(entry, s, s.addSecs(5400), s.addSecs(60)).refusal,
             CatchupRefusal::AddressRefused);
    // A megabyte is no address: nothing is built, nothing is asked for.
    source = u"http://a.example/"_qs + QString(1024 * 1024, u'x');
    // default, append and vod all read the source, so each gives no address form here, even with
    // an id.
    for (const char* mode : {"default", "append", "vod"}) {
        entry.setValue(u"catchup"_qs, QString::fromLatin1(mode));
        entry.setValue(u"catchupSource"_qs, source);
        got = korvala::catchupAddress(entry, s, s.addSecs(5400), s.addSecs(60), u"id"_qs);
        QCOMPARE(got.refusal, CatchupRefusal::NoAddressForm);
        QVERIFY(got.url.isEmpty());
    }
    // Forms that ignore the source are not hindered by it.
    entry.setValue(u"catchup"_qs, u"shift"_qs);
    // shift ignores the source entirely. "now" is start + 60, so lutc is 1768075567.
    QCOMPARE(korvala::catchupAddress(entry, s, s.addSecs(5400), s.addSecs(60)).url,
             u"http://h/1.ts?utc=1768075507&lutc=1768075567"_qs);
}

void TestCatchup::refusalTexts() {
    for (CatchupRefusal r :
         {CatchupRefusal::NoArchive, CatchupRefusal::NotYetAired, CatchupRefusal::TooOld,
          CatchupRefusal::NoAddressForm, CatchupRefusal::NoProgrammeId, CatchupRefusal::AddressRefused}) {
        // Every refusal other than None has a text key with the catchup_ prefix.
        const QString key = korvala::catchupRefusalKey(r);
        QVERIFY(key.startsWith(u"catchup_"));
        for (const char* language : {"tr", "en", "de"})
            QVERIFY2(korvala::Localisation::lookup(QString::fromLatin1(language), key) != key,
                     qPrintable(key));
    }
    // None has no text, so its key is empty.
    QCOMPARE(korvala::catchupRefusalKey(CatchupRefusal::None), QString());
    QCOMPARE(korvala::catchupRefusalKey(CatchupRefusal::NotYetAired), u"catchup_not_aired"_qs);
}

QTEST_GUILESS_MAIN(TestCatchup)
#include "tst_catchup.moc"
