// Which addresses from outside may be opened as streams or loaded as
// pictures, for each origin.
#include "catalogue/profile_source.h"
#include "platform/address_rule.h"

#include <QTest>

using namespace korvala;

class TestAddressRule : public QObject {
    Q_OBJECT
private slots:
    void streams_data();
    void streams();
    void pictures_data();
    void pictures();
    void originOfAProfile_data();
    void originOfAProfile();
};

void TestAddressRule::streams_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("remote");    // the refusal's key for a remote origin, "" when it may open
    QTest::addColumn<QString>("localFile"); // the same for a local playlist file
    const QString web = QString::fromLatin1(kAddressNotWeb);
    const QString share = QString::fromLatin1(kAddressNetworkShare);

    QTest::newRow("http") << u"http://panel.example:8080/live/u/p/1.ts"_qs << ""
                          << "";
    QTest::newRow("https, upper-case scheme, blanks around")
        << u"  HTTPS://cdn.example/hls/index.m3u8?token=1 "_qs << ""
        << "";
    QTest::newRow("http without a host") << u"http:///etc/passwd"_qs << web << web;
    QTest::newRow("http without slashes is a file name to mpv") << u"http:panel/1.ts"_qs << web << web;
    QTest::newRow("http with backslashes") << u"http:\\\\host\\1.ts"_qs << web << web;
    QTest::newRow("empty") << u""_qs << web << web;
    QTest::newRow("absolute path") << u"/home/me/films/a.mkv"_qs << web << "";
    QTest::newRow("relative path") << u"films/a b.mkv"_qs << web << "";
    QTest::newRow("standard input") << u"-"_qs << web << web;
    QTest::newRow("drive letter") << u"C:\\Filmler\\a.mkv"_qs << web << "";
    QTest::newRow("drive letter, slashes") << u"d:/a.mp4"_qs << web << "";
    QTest::newRow("file address") << u"file:///home/me/a.mkv"_qs << web << "";
    QTest::newRow("file address of a drive") << u"file:///C:/a.mkv"_qs << web << "";
    QTest::newRow("file address naming a host") << u"file://server/share/a.mkv"_qs << share << share;
    QTest::newRow("file address naming localhost") << u"file://localhost/etc/passwd"_qs << share << share;
    QTest::newRow("file address of a share path") << u"file:////server/share/a.mkv"_qs << share << share;
    QTest::newRow("file address with backslashes") << u"file:\\\\server\\share\\a.mkv"_qs << share << share;
    QTest::newRow("share") << u"\\\\server\\share\\a.mkv"_qs << share << share;
    QTest::newRow("share, slashes") << u"//server/share/a.mkv"_qs << share << share;
    QTest::newRow("share, mixed") << u"/\\server\\a.mkv"_qs << share << share;
    QTest::newRow("share after blanks") << u" \\\\10.0.0.5\\x"_qs << share << share;
    QTest::newRow("edl") << u"edl://%20%/etc/passwd,0,10"_qs << web << web;
    QTest::newRow("av") << u"av://v4l2:/dev/video0"_qs << web << web;
    QTest::newRow("lavfi") << u"lavfi://testsrc"_qs << web << web;
    QTest::newRow("lavfi without slashes") << u"lavfi:[testsrc]"_qs << web << web;
    QTest::newRow("memory") << u"memory://#EXTM3U"_qs << web << web;
    QTest::newRow("fd") << u"fd://0"_qs << web << web;
    QTest::newRow("fdclose") << u"fdclose://3"_qs << web << web;
    QTest::newRow("ffmpeg protocols") << u"ffmpeg://concat:/a|/b"_qs << web << web;
    QTest::newRow("data") << u"data:video/mp4;base64,AAAA"_qs << web << web;
    QTest::newRow("smb") << u"smb://server/share/a.mkv"_qs << web << web;
    QTest::newRow("ytdl") << u"ytdl://x"_qs << web << web;
    QTest::newRow("rtmp") << u"rtmp://server/live/1"_qs << web << web;
    QTest::newRow("a scheme that looks like a drive but is not") << u"c:x"_qs << web << web;
}

void TestAddressRule::streams() {
    QFETCH(QString, url);
    QFETCH(QString, remote);
    QFETCH(QString, localFile);
    QCOMPARE(streamAddressProblem(url, AddressOrigin::Remote).value_or(QString()), remote);
    QCOMPARE(streamAddressProblem(url, AddressOrigin::LocalFile).value_or(QString()), localFile);
}

void TestAddressRule::pictures_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("web") << u"https://img.example/a.png"_qs << u"https://img.example/a.png"_qs;
    QTest::newRow("trimmed") << u" http://img.example/a.png\n"_qs << u"http://img.example/a.png"_qs;
    QTest::newRow("empty") << u""_qs << u""_qs;
    QTest::newRow("file") << u"file:///home/me/logo.png"_qs << u""_qs;
    QTest::newRow("path") << u"/home/me/logo.png"_qs << u""_qs;
    QTest::newRow("share") << u"\\\\server\\share\\logo.png"_qs << u""_qs;
    QTest::newRow("share, slashes") << u"//server/logo.png"_qs << u""_qs;
    QTest::newRow("file on a host") << u"file://server/logo.png"_qs << u""_qs;
    QTest::newRow("qrc") << u"qrc:/icons/logo.png"_qs << u""_qs;
    QTest::newRow("image provider") << u"image://poster/1"_qs << u""_qs;
    QTest::newRow("data") << u"data:image/png;base64,AAAA"_qs << u""_qs;
    QTest::newRow("looks like http") << u"httpx://img/a.png"_qs << u""_qs;
}

void TestAddressRule::pictures() {
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QCOMPARE(pictureAddress(url), shown);
}

// The origin a profile gives its entries' addresses.
void TestAddressRule::originOfAProfile_data() {
    QTest::addColumn<QString>("stored"); // the profile's address as stored
    QTest::addColumn<bool>("localFile");
    QTest::newRow("a playlist file of this machine") << "file:///home/me/Listem.m3u" << true;
    QTest::newRow("a playlist file, upper-case scheme") << "FILE:///home/me/a.m3u" << true;
    QTest::newRow("a playlist file on another machine") << "file://server/share/a.m3u" << false;
    QTest::newRow("a web playlist") << "http://panel.example/get.php?username=u&password=p" << false;
    QTest::newRow("an Xtream Codes account") << "xtream://http://panel.example:8080:::u:::p" << false;
}

void TestAddressRule::originOfAProfile() {
    QFETCH(QString, stored);
    QFETCH(bool, localFile);
    const std::optional<ProfileSource> source = ProfileSource::parse(stored);
    QVERIFY(source);
    QCOMPARE(source->addressOrigin() == AddressOrigin::LocalFile, localFile);
}

QTEST_GUILESS_MAIN(TestAddressRule)
#include "tst_address_rule.moc"
