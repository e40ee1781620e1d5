#include "platform/http.h"
#include "platform/install_settings.h"
#include "platform/preferences.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace korvala;

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void typedValuesSurviveARestart();
    void severalChangesMakeOneWrite();
    void backgroundWritesKeepOrderAndRetry();
    void wrongTypeReadsAsMissing();
    void corruptFileIsMovedAsideNotOverwritten_data();
    void corruptFileIsMovedAsideNotOverwritten();
    void keepAsideStoresTextOnce();
    void dataDirFollowsEnvironment();
    void onlyTheOwnerReads();
    void installSettingsOverride();
    void certificateRule_data();
    void certificateRule();
    void streamCertificate_data();
    void streamCertificate();
};

void TestPreferences::typedValuesSurviveARestart() {
    test::TempDataDir dir;
    {
        Preferences prefs(dir.path());
        prefs.setString("s", QStringLiteral("Çağrı ğüşiöç"));
        prefs.setStringList("l", {"a", "b"});
        prefs.setInt("i", 1234567890123);
        prefs.setBool("b", false);
        prefs.setString("gone", "x");
        prefs.remove("gone");
    } // written on destruction at the latest
    Preferences again(dir.path());
    QCOMPARE(again.getString("s"), QStringLiteral("Çağrı ğüşiöç"));
    QCOMPARE(again.getStringList("l"), QStringList({"a", "b"}));
    QCOMPARE(again.getInt("i"), 1234567890123);
    QCOMPARE(again.getBool("b"), false);
    QVERIFY(!again.contains("gone"));
    QVERIFY(!again.getString("missing").has_value());
}

void TestPreferences::severalChangesMakeOneWrite() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    prefs.setString("a", "1");
    prefs.setString("b", "2");
    QVERIFY(!QFile::exists(prefs.filePath())); // nothing until the event loop turns
    QTRY_VERIFY(QFile::exists(prefs.filePath()));
    Preferences reader(dir.path());
    QCOMPARE(reader.stringOr("a"), "1");
    QCOMPARE(reader.stringOr("b"), "2");
}

void TestPreferences::backgroundWritesKeepOrderAndRetry() {
    test::TempDataDir dir;
    {
        // A background write and a flush() racing for the file: the file ends
        // with the newest values, never an older write that finished later.
        Preferences prefs(dir.path());
        for (int i = 1; i <= 150; ++i) {
            prefs.setInt("n", 2 * i - 1);
            QCoreApplication::processEvents(); // hands this write to the writer thread
            prefs.setInt("n", 2 * i);
            QVERIFY(prefs.flush());
            QVERIFY(prefs.flush()); // nothing pending: waits for the writer thread
            QCOMPARE(Preferences(dir.path()).getInt("n"), 2 * i);
        }
        prefs.setInt("n", 300);
        QCoreApplication::processEvents();
    } // the destructor waits for the writer
    QCOMPARE(Preferences(dir.path()).getInt("n"), 300);

    // A write that fails in the background is reported, and the change stays
    // pending: flush() fails too while the folder cannot be made, then
    // succeeds once it can.
    const QString blocked = dir.file("blocked");
    QFile stone(blocked);
    QVERIFY(stone.open(QIODevice::WriteOnly)); // a file where the folder should be
    stone.close();
    Preferences prefs(blocked + "/inner");
    QSignalSpy failed(&prefs, &Preferences::writeFailed);
    prefs.setString("k", "v");
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(!prefs.flush());
    QVERIFY(QFile::remove(blocked));
    QVERIFY(prefs.flush());
    QCOMPARE(Preferences(blocked + "/inner").stringOr("k"), "v");
}

void TestPreferences::wrongTypeReadsAsMissing() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    prefs.setString("k", "text");
    QVERIFY(!prefs.getInt("k").has_value());
    QVERIFY(!prefs.getBool("k").has_value());
    QVERIFY(!prefs.getStringList("k").has_value());
    QCOMPARE(prefs.boolOr("k", true), true);
    // Numbers no integer holds (a hand-edited file) read as missing, not as
    // whatever an overflowing conversion makes of them.
    QFile file(prefs.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        R"({"big": 1e300, "small": -9.3e18, "edge": 9223372036854775808, "max": 9.2233720368547748e18})");
    file.close();
    Preferences numbers(dir.path());
    QVERIFY(!numbers.getInt("big").has_value());
    QVERIFY(!numbers.getInt("small").has_value());
    QVERIFY(!numbers.getInt("edge").has_value());
    QCOMPARE(numbers.getInt("max"), 9223372036854774784LL);
}

void TestPreferences::corruptFileIsMovedAsideNotOverwritten_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("truncated") << QByteArray(R"({"app_lang": "de", "iptv_prof)");
    QTest::newRow("array") << QByteArray(R"(["not", "an", "object"])");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
}

void TestPreferences::corruptFileIsMovedAsideNotOverwritten() {
    QFETCH(QByteArray, content);
    test::TempDataDir dir;
    QFile other(dir.file("keep-me.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("untouched");
    other.close();
    QFile bad(dir.file("preferences.json"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(content);
    bad.close();

    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^\\[Prefs\\] Bozuk tercih dosyası kenara alındı: .*"));
    Preferences prefs(dir.path());
    QVERIFY(prefs.keys().isEmpty());
    QVERIFY(!prefs.movedAsidePath().isEmpty());
    QFile aside(prefs.movedAsidePath());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), content);

    prefs.setString("app_lang", "en");
    QVERIFY(prefs.flush());
    Preferences again(dir.path());
    QCOMPARE(again.stringOr("app_lang"), "en");
    QFile kept(dir.file("keep-me.txt"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("untouched"));
}

void TestPreferences::keepAsideStoresTextOnce() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    const QString first = prefs.keepAside("iptv_profiles", "{broken");
    const QString second = prefs.keepAside("iptv_profiles", "{broken");
    QVERIFY(!first.isEmpty());
    QCOMPARE(second, first);
    QCOMPARE(QDir(dir.path()).entryList({"iptv_profiles.unreadable-*"}).size(), 1);
}

// The data folder the program makes, the preferences and every copy kept
// aside are the owner's alone, even under a permissive umask and over a file
// an older version left readable by all.
void TestPreferences::onlyTheOwnerReads() {
#ifdef Q_OS_WIN
    QSKIP("Linux and other Unix systems");
#else
    using P = QFileDevice;
    const auto permissions = [](const QString& path) {
        return QFileInfo(path).permissions() &
               ~(P::ReadUser | P::WriteUser | P::ExeUser); // the user bits repeat the owner's
    };
    struct OpenUmask {
        mode_t before = ::umask(0);
        ~OpenUmask() { ::umask(before); }
    } openUmask;
    test::TempDataDir dir;
    const QString data = dir.path() + "/new/korvala";
    {
        Preferences prefs(data);
        prefs.setString("app_lang", "en");
        QVERIFY(prefs.flush());
        QCOMPARE(permissions(data), P::ReadOwner | P::WriteOwner | P::ExeOwner);
        QCOMPARE(permissions(prefs.filePath()), P::ReadOwner | P::WriteOwner);
        prefs.setString("app_lang", "de"); // written again over the same name
        QVERIFY(prefs.flush());
        QCOMPARE(permissions(prefs.filePath()), P::ReadOwner | P::WriteOwner);
        QCOMPARE(permissions(prefs.keepAside("iptv_profiles", "{broken")), P::ReadOwner | P::WriteOwner);
    }
    QFile old(data + "/preferences.json");
    QVERIFY(old.setPermissions(P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther));
    QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("{broken");
    old.close();
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^\\[Prefs\\] Bozuk tercih dosyası kenara alındı: .*"));
    Preferences again(data);
    QCOMPARE(permissions(again.movedAsidePath()), P::ReadOwner | P::WriteOwner);
#endif
}

void TestPreferences::dataDirFollowsEnvironment() {
    test::TempDataDir dir;
    QCOMPARE(Preferences::defaultDataDir(), QDir::cleanPath(dir.path()));
}

void TestPreferences::installSettingsOverride() {
    test::TempDataDir dir;
    QFile ini(dir.file("korvala-install.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[install]\nscramble_key=0102030405060708\nqr_challenge_word=Phoenix\n");
    ini.close();
    const InstallSettings s = InstallSettings::load(dir.path());
    QCOMPARE(s.scrambleKey, QByteArray::fromHex("0102030405060708"));
    QCOMPARE(s.qrChallengeWord, "Phoenix");

    // The phone page and the server must agree on the word, and the page
    // carries it in a script: only 7 ASCII letters are taken.
    for (const char* word : {"abc", "eightltr", "pho3nix", "phöenix", "pho nix", "ph\"enix"}) {
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QByteArray("[install]\nqr_challenge_word=") + word + "\n");
        ini.close();
        QTest::ignoreMessage(QtDebugMsg,
                             "[Install] qr_challenge_word 7 ASCII harf olmalı; varsayılan kullanılıyor");
        QCOMPARE(InstallSettings::load(dir.path()).qrChallengeWord,
                 InstallSettings::defaults().qrChallengeWord);
    }

    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[install]\nscramble_key=zz\n");
    ini.close();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Install\\] scramble_key.*"));
    QCOMPARE(InstallSettings::load(dir.path()).scrambleKey, InstallSettings::defaults().scrambleKey);
}

void TestPreferences::certificateRule_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("log");
    QTest::newRow("allowed host, own port") << "iptv.example" << 8443 << true << "";
    QTest::newRow("allowed host, 443") << "iptv.example" << 443 << false
                                       << "[SSL] Sertifika reddi: iptv.example:443 — güvenli standart port";
    QTest::newRow("other host") << "image.example" << 8443 << false
                                << "[SSL] Sertifika reddi: image.example:8443 — izin verilmeyen sunucu";
    QTest::newRow("guide host beside the profiles'") << "guide.example" << 8443 << true << "";
    QTest::newRow("host replaced by its own source")
        << "old.example" << 8443 << false
        << "[SSL] Sertifika reddi: old.example:8443 — izin verilmeyen sunucu";
}

void TestPreferences::certificateRule() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, accepted);
    QFETCH(QString, log);
    HttpClientFactory http;
    using Source = HttpClientFactory::TrustSource;
    http.updateAllowedHosts(Source::Profiles, {"old.example"});
    http.updateAllowedHosts(Source::Profiles, {"IPTV.example"}); // replaces its own source's hosts
    // The guide's host joins the profiles' hosts; it never drops them.
    http.updateAllowedHosts(Source::Guide, {"guide.example"});
    QCOMPARE(http.allowedHosts(), (QStringList{"guide.example", "iptv.example"}));
    if (!log.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, log.toUtf8().constData());
    QCOMPARE(http.acceptBadCertificate(host, port), accepted);
}

// The player's side of the certificate rule: which stream addresses it
// opens without verifying the certificate.
void TestPreferences::streamCertificate_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("trusted");
    QTest::addColumn<bool>("verified");
    const QStringList lab{"127.0.0.1", "localhost"};
    QTest::newRow("trusted host, own port") << "https://127.0.0.1:8443/live.ts" << lab << false;
    QTest::newRow("trusted host, another case") << "https://LocalHost:8443/hls/index.m3u8" << lab << false;
    QTest::newRow("trusted host, 443") << "https://127.0.0.1/live.ts" << lab << true;
    QTest::newRow("trusted host, 443 named") << "https://127.0.0.1:443/live.ts" << lab << true;
    QTest::newRow("trusted host over http, for its redirects")
        << "http://127.0.0.1:8080/live.ts" << lab << false;
    QTest::newRow("another host") << "https://cdn.example:8443/live.ts" << lab << true;
    QTest::newRow("a host that only ends like a trusted one")
        << "https://evil-localhost:8443/live.ts" << lab << true;
    QTest::newRow("nothing trusted") << "https://127.0.0.1:8443/live.ts" << QStringList{} << true;
    QTest::newRow("no host") << "edl:///etc/passwd" << lab << true;
    QTest::newRow("empty") << "" << lab << true;
}

void TestPreferences::streamCertificate() {
    QFETCH(QString, url);
    QFETCH(QStringList, trusted);
    QFETCH(bool, verified);
    QCOMPARE(verifiesStreamCertificate(url, trusted), verified);
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
