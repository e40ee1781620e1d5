#include "platform/http.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTest>

using namespace korvala;

class TestProfileStore : public QObject {
    Q_OBJECT
private slots:
    void scramblingRoundTrips_data();
    void scramblingRoundTrips();
    void scrambledValuesAreNotPlainText();
    void knownAnswerWithTheDefaultKey_data();
    void knownAnswerWithTheDefaultKey();
    void untouchedRecordsAreWrittenBackAsStored();
    void alreadyScrambledValues();
    void valuesThatDoNotUnscramble_data();
    void valuesThatDoNotUnscramble();
    void pinDigest();
    void colourAndIcon_data();
    void colourAndIcon();
    void profileListRoundTrip();
    void profileListThatIsNotAnArray_data();
    void profileListThatIsNotAnArray();
    void pinPresence();
    void trustedHostsFromProfiles();
};

void TestProfileStore::scramblingRoundTrips_data() {
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty") << "";
    QTest::newRow("http") << "http://example.com:8080/get.php?username=ali&password=gizli";
    QTest::newRow("xtream") << "xtream://http://srv.example:8080:::kullanıcı:::p@ss:::word";
    // The UTF-8 bytes of this text outnumber the key's bytes, so the value runs past the end of
    // the key.
    QTest::newRow("turkish, longer than the key") << "Çok güzel şarkılar — ĞÜŞİÖÇ ığüşiöç";
    QTest::newRow("emoji") << "📺 canlı yayın";
    // Plain text that already carries the prefix still has to come back unchanged from _decodeUrl.
    // The stream pair leaves such values alone, so the test skips that pair for this row.
    QTest::newRow("looks scrambled") << "enc://aGVsbG8=";
}

void TestProfileStore::scramblingRoundTrips() {
    QFETCH(QString, plain);
    QCOMPARE(test::defaultScrambler()._decodeUrl(test::defaultScrambler()._encodeUrl(plain)), plain);
    if (!plain.startsWith("enc://"))
        QCOMPARE(test::defaultScrambler()._decodeStreamUrl(test::defaultScrambler()._encodeStreamUrl(plain)),
                 plain);
}

void TestProfileStore::scrambledValuesAreNotPlainText() {
    const QString plain = "http://host.example/get.php?username=secretuser&password=secretpass";
    const QString stored = test::defaultScrambler()._encodeUrl(plain);
    QVERIFY(stored.startsWith("enc://"));
    QVERIFY(!stored.contains("secret"));
    // Standard Base64 with padding after the prefix.
    QVERIFY(
        QByteArray::fromBase64Encoding(stored.mid(6).toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
}

void TestProfileStore::knownAnswerWithTheDefaultKey_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("stored");
    // Worked out by hand from the rule (UTF-8 bytes XOR 4b 76 52 a1 3d e8 0f 59,
    // standard Base64): values stored by earlier versions must keep reading.
    QTest::newRow("playlist")
        << "http://iptv.example/get.php?username=ali&password=gizli"
        << "enc://IwIm0QfHIDA7AiSPWJBuNDsaN45ajXt3Ox4inkibaislFz/EAIljMG0GM9JOn2ArL0s1yEeEZg==";
    QTest::newRow("xtream, Turkish")
        << "xtream://http://srv:8080:::kullanıcı:::şifre"
        << "enc://MwIgxFyFNXZkHibVTdIgdjgEJJsF2DdpcUxoykiEYzglsuPC+Vk1Y3Gzzchbmmo=";
}

void TestProfileStore::knownAnswerWithTheDefaultKey() {
    QFETCH(QString, plain);
    QFETCH(QString, stored);
    // Both directions are checked: encoding must give exactly the stored text, and decoding that
    // text must give the plain value.
    QCOMPARE(test::defaultScrambler()._encodeUrl(plain), stored);
    QCOMPARE(test::defaultScrambler()._decodeUrl(stored), plain);
}

void TestProfileStore::untouchedRecordsAreWrittenBackAsStored() {
    // Records as other versions or tools may have written them: keys in
    // another order, a number, an address scrambled with another key, an
    // element that is not a record.
    const QString foreign =
        "enc://" + QString::fromLatin1(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\xff").toBase64());
    const QByteArray first = R"({"url":")" +
                             test::defaultScrambler()._encodeUrl("http://a.example/1.m3u").toUtf8() +
                             R"(","name":"A","iconCode":58163,"future":{"x":1}})";
    const QByteArray second = R"({"name":"B","url":")" + foreign.toUtf8() + R"("})";
    const QByteArray third = R"("not a record")";
    const QByteArray fourth = R"({"name":"C","url":"http://c.example/3.m3u"})";
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    // The spaces and newline between elements show that untouched records are copied by their own
    // text, while the array around them is rebuilt.
    prefs.setString(keys::kProfiles, "[ " + first + ",\n" + second + "," + third + "," + fourth + "]");
    ProfileStore store(prefs, test::defaultScrambler());
    test::LogCapture log;
    // Only the second record's address fails to decode, so exactly one log line is expected.
    QList<ProfileRecord> profiles = store.read().profiles;
    QCOMPARE(profiles.size(), 4);
    QCOMPARE(profiles[1].url, foreign); // kept as stored, logged once
    QCOMPARE(log.matching("URL decode").size(), 1);

    // The editor changes C and adds D; the others go back byte for byte.
    profiles[3].name = "C2";
    ProfileRecord d;
    d.name = "D";
    d.url = "http://d.example/4.m3u";
    d.pin = _hashPin("1234");
    profiles.append(d);
    QVERIFY(store.write(profiles));
    const QByteArray written = prefs.stringOr(keys::kProfiles).toUtf8();
    // The first three elements come back verbatim, joined without the original whitespace. The
    // edited C is serialised afresh, name before url, with its plain address scrambled.
    QVERIFY2(
        written.startsWith("[" + first + "," + second + "," + third + ",{\"name\":\"C2\",\"url\":\"enc://"),
        written.constData());
    // The new record D carries its non-empty pin as the last field.
    QVERIFY(written.endsWith(",\"pin\":\"" + _hashPin("1234").toUtf8() + "\"}]"));
    QCOMPARE(log.matching("URL decode").size(), 1); // writing logs nothing more

    // Renaming the record whose address did not unscramble keeps the address
    // as stored: scrambling it again would lose it for good.
    profiles[1].name = "B2";
    QVERIFY(store.write(profiles));
    // B's foreign address is written as read, not scrambled a second time.
    QVERIFY(prefs.stringOr(keys::kProfiles).contains(R"({"name":"B2","url":")" + foreign + R"("})"));
}

void TestProfileStore::alreadyScrambledValues() {
    const QString once = test::defaultScrambler()._encodeUrl("http://a.example");
    const QString twice = test::defaultScrambler()._encodeUrl(once);
    // _encodeUrl adds a layer even to prefixed input, and one _decodeUrl peels back exactly one
    // layer.
    QVERIFY(twice != once); // profile addresses always scramble
    QCOMPARE(test::defaultScrambler()._decodeUrl(twice), once);
    QCOMPARE(test::defaultScrambler()._encodeStreamUrl(once), once); // stream addresses are left alone
    // An unprefixed value decodes to itself.
    QCOMPARE(test::defaultScrambler()._decodeUrl("http://plain.example/x.m3u"), "http://plain.example/x.m3u");
}

void TestProfileStore::valuesThatDoNotUnscramble_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("not base64") << "enc://this is *not* base64!";
    QTest::newRow("not utf-8 after the key")
        << "enc://" + QString::fromLatin1(QByteArray("\xff\xfe\xfd\xfc").toBase64());
    QTest::newRow("non-latin text") << "enc://ğğğğ";
}

void TestProfileStore::valuesThatDoNotUnscramble() {
    QFETCH(QString, stored);
    test::LogCapture log;
    // On failure _decodeUrl returns its input unchanged and logs one line matching this pattern.
    QCOMPARE(test::defaultScrambler()._decodeUrl(stored), stored);
    QCOMPARE(log.matching("^\\[Auth\\] URL decode hatası: .+").size(), 1);
    log.clear();
    // _decodeStreamUrl falls back the same way but logs nothing.
    QCOMPARE(test::defaultScrambler()._decodeStreamUrl(stored), stored);
    QCOMPARE(log.lines(), QStringList{}); // silent
}

void TestProfileStore::pinDigest() {
    // The digest is a fixed string of 64 lowercase hex characters, and it is the same for the same
    // PIN.
    QCOMPARE(_hashPin("1234"), "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");
    QCOMPARE(_hashPin("0000").size(), 64);
}

void TestProfileStore::colourAndIcon_data() {
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("iconCode");
    QTest::addColumn<uint>("rgb");
    QTest::addColumn<int>("colorIdx");
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<int>("iconIdx");
    // An empty colour and icon fall back to 0xFFC107 at index 0 and to icon "tv" at index 0.
    QTest::newRow("missing") << ""
                             << "" << 0xFFC107u << 0 << "tv" << 0;
    // "#e53935" is accepted with the "#" and in lower case, and it matches colour table index 1.
    // Code 57388 is icon 1, "movie".
    QTest::newRow("second colour, lower case, #") << "#e53935"
                                                  << "57388" << 0xE53935u << 1 << "movie" << 1;
    // Five hex digits are rejected, so the default colour is used. A non-numeric code gives "tv".
    QTest::newRow("five digits") << "E5393"
                                 << "abc" << 0xFFC107u << 0 << "tv" << 0;
    // Valid hex that is not in the table is used as the colour, but its index falls back to 0.
    QTest::newRow("outside the table") << "123456"
                                       << "61858" << 0x123456u << 0 << "family_restroom" << 2;
    // "GGGGGG" fails to parse and yields the default colour. The icon lookup is independent of it
    // and finds index 7.
    QTest::newRow("not hex") << "GGGGGG"
                             << "59311" << 0xFFC107u << 0 << "workspace_premium" << 7;
    // The colour is found at index 7, but code 1 is in no icon table row, so "tv" is used.
    QTest::newRow("unknown code point") << "EC407A"
                                        << "1" << 0xEC407Au << 7 << "tv" << 0;
}

void TestProfileStore::colourAndIcon() {
    QFETCH(QString, color);
    QFETCH(QString, iconCode);
    ProfileRecord p;
    p.color = color;
    p.iconCode = iconCode;
    // QTEST compares the value with the named column of the current row.
    QTEST(_profileColor(p), "rgb");
    QTEST(_profileColorIdx(p), "colorIdx");
    QTEST(QString::fromLatin1(_profileIcon(p).name), "iconName");
    QTEST(_profileIconIdx(p), "iconIdx");
}

void TestProfileStore::profileListRoundTrip() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    // Aggregate order: name, url, iconCode, color, pin, then extra fields kept as key/value pairs.
    ProfileRecord a{"Ev", "http://a.example/list.m3u", "58163", "E53935", _hashPin("1234"), {}};
    ProfileRecord b{"Çocuk", "xtream://http://b.example:8080:::u:::p", "", "", "", {{"future", "kept"}}};
    ProfileStore(prefs, test::defaultScrambler()).write({a, b});
    const QString stored = prefs.stringOr(keys::kProfiles);
    QVERIFY(!stored.contains("a.example"));    // addresses are stored scrambled
    // An empty pin is left out of the JSON instead of being written as "".
    QVERIFY(!stored.contains("\"pin\":\"\"")); // no empty pin field
    const ProfileList read = ProfileStore(prefs, test::defaultScrambler()).read();
    QVERIFY(!read.unreadable);
    // Record equality includes the extra fields, so "future":"kept" must survive the round trip.
    QCOMPARE(read.profiles, QList<ProfileRecord>({a, b}));

    // The active profile's address is kept under its own key, also scrambled, and activeUrl()
    // unscrambles it.
    ProfileStore(prefs, test::defaultScrambler()).setActiveUrl(b.url);
    QVERIFY(prefs.stringOr(keys::kActiveProfileUrl).startsWith("enc://"));
    QCOMPARE(ProfileStore(prefs, test::defaultScrambler()).activeUrl(), b.url);
}

void TestProfileStore::profileListThatIsNotAnArray_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("broken json") << "[{\"name\": \"Ev\", \"url\": ";
    QTest::newRow("object") << "{\"name\": \"Ev\"}";
}

void TestProfileStore::profileListThatIsNotAnArray() {
    QFETCH(QString, stored);
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    prefs.setString(keys::kProfiles, stored);
    // QTest fails the test if this message is never emitted, so the read must log the unreadable
    // list.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Auth\\] iptv_profiles okunamadı .*"));
    const ProfileList read = ProfileStore(prefs, test::defaultScrambler()).read();
    QVERIFY(read.unreadable);
    QVERIFY(read.profiles.isEmpty());
    // The raw text is set aside in a file whose path the result reports, and its content must
    // match the stored string exactly.
    QFile kept(read.keptAsidePath);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(kept.readAll()), stored);
}

void TestProfileStore::pinPresence() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    prefs.setString(keys::kProfiles,
                    R"([{"name":"A","url":"http://a"},{"name":"B","url":"http://b","pin":""},)"
                    R"({"url":"http://c","pin":"abc"},{"name":"D"}])");
    const ProfileList read = ProfileStore(prefs, test::defaultScrambler()).read();
    QCOMPARE(read.profiles.size(), 4);
    QVERIFY(!read.profiles[0].hasPin());
    QVERIFY(!read.profiles[1].hasPin());
    QVERIFY(read.profiles[2].hasPin());
    QCOMPARE(read.profiles[2].name, ""); // missing fields read as empty
    QCOMPARE(read.profiles[3].url, "");
}

void TestProfileStore::trustedHostsFromProfiles() {
    HttpClientFactory http;
    // The Guide source is filled first to check that syncing profiles replaces only the Profiles
    // source.
    http.updateAllowedHosts(HttpClientFactory::TrustSource::Guide, {"guide.example"});
    // Only http(s) hosts count, taken from the plain address and from the server inside the xtream
    // address, with the ports dropped. The file address and the unparsable value add nothing.
    _syncAllowedHosts(http, {{"m3u", "https://list.example:8443/a.m3u", {}, {}, {}, {}},
                             {"x", "xtream://https://panel.example:2083:::u:::p", {}, {}, {}, {}},
                             {"file", "file:///home/u/list.m3u", {}, {}, {}, {}},
                             {"junk", "::not a url::", {}, {}, {}, {}}});
    QCOMPARE(http.allowedHosts(HttpClientFactory::TrustSource::Profiles),
             QStringList({"list.example", "panel.example"}));
    // The guide's host is its own source's, untouched by the profiles'.
    QCOMPARE(http.allowedHosts(), QStringList({"guide.example", "list.example", "panel.example"}));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI objects.
QTEST_GUILESS_MAIN(TestProfileStore)
#include "tst_profile_store.moc"
