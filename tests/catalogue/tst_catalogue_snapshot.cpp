// Snapshots of a catalogue and of a guide: what is written reads back field
// for field, and a file that is not exactly what this program wrote for this
// profile is never taken (it is deleted, and the caller loads from the network).
#include "catalogue/catalogue_snapshot.h"
#include "catalogue/m3u_parser.h"
#include "guide/guide_snapshot.h"
#include "platform/snapshot_file.h"
#include "support/logcapture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <zlib.h>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// The profile address each snapshot here is written for. Rows that read under another profile
// compare against it, and roundTrip checks that the file name does not carry its host.
const QString kProfile = QStringLiteral("http://panel.example:8080/get.php?username=u&password=p");
// Bytes before the body. resum checksums everything from this offset to the end and stores the
// result in the four bytes that start eight bytes before it.
constexpr qsizetype kHeaderSize = 104;

// A parse (shared blocks, address starts, categories, request headers) and
// entries built by hand (other fields, an empty entry, text past 64 KiB).
Catalogue sample() {
    // Parsing real playlist text gives entries as the parser builds them. They carry EXTVLCOPT
    // request headers, a header guide address, non-ASCII UTF-8 names and empty attribute values,
    // and all of these must come back intact.
    Catalogue parsed = _parseM3U(QByteArray(
        "#EXTM3U url-tvg=\"http://guide.example/epg.xml\"\n"
        "#EXTINF:-1 tvg-id=\"trt1.tr\" tvg-logo=\"http://logo.example.com/tr/trt1.png\" "
        "group-title=\"Ulusal Kanallar\",TRT 1 HD \xc4\x9f\xc3\xbc\xc5\x9f\n"
        "#EXTVLCOPT:http-user-agent=KorvalaTest/1.0\n"
        "#EXTVLCOPT:http-referrer=http://portal.example/\n"
        "http://iptv.example.net:8080/live/user/pass/1.ts\n"
        "#EXTINF:-1 tvg-name=\"\" group-title=\"\",\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xba\n"
        "http://iptv.example.net:8080/live/user/pass/2.ts\n"
        "#EXTINF:-1 tvg-id=\"arsiv.tr\" catchup=\"default\" catchup-days=\"3\" "
        "catchup-correction=\"-1.5\" catchup-source=\"http://a.example/{utc}/{catchup-id}\",Arşiv\n"
        "http://iptv.example.net:8080/live/user/pass/4.ts\n"
        "#EXTINF:-1 group-title=\"Filmler\",Film\n"
        "http://iptv.example.net:8080/movie/user/pass/3.mp4\n"));
    // Only the guide address and channels are copied from the parse, so nothing else the parser
    // sets enters the comparison.
    Catalogue catalogue;
    catalogue.epgUrl = parsed.epgUrl;
    catalogue.channels = parsed.channels;
    ChannelEntry episode{
        {Field::Name, QStringLiteral("Dizi S01E02")}, {Field::Type, QStringLiteral("Series")},
        {Field::ShowTitle, QStringLiteral("Dizi")},   {Field::EpisodeInfo, QStringLiteral("S01E02")},
        {Field::Season, QStringLiteral("1")},         {Field::TvgId, QString()}};
    // A key outside the named fields, so this entry carries an other field besides the parsed
    // request headers.
    episode.setValue(QStringLiteral("http-cookie"), QStringLiteral("a=b"));
    catalogue.channels.append(episode);
    // An entry with no fields at all must still hold its own position after reading.
    catalogue.channels.append(ChannelEntry());
    // 70000 two-byte UTF-8 characters make a name of 140000 bytes, well past 64 KiB and past what
    // a 16-bit length could count.
    catalogue.channels.append(
        ChannelEntry{{Field::Name, QString(70000, QChar(u'\u00e7'))},
                     {Field::Type, QStringLiteral("Radyo")},
                     {Field::Url, QStringLiteral("http://x.example/") + QString(300, u'a')}});
    return catalogue;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened yields empty bytes, and callers treat that like any other
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate so a shorter replacement leaves no tail of the old file behind. A short write fails
    // the test at once.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The header's checksum made right again after a change to the body or counts.
void resum(QByteArray& bytes) {
    // CRC-32 over the body only, from kHeaderSize to the end of the file.
    const quint32 sum = quint32(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()) + kHeaderSize,
                                        z_size_t(bytes.size() - kHeaderSize)));
    // Copied in host byte order into the four bytes at kHeaderSize - 8, the slot these tests treat
    // as the stored body checksum.
    std::memcpy(bytes.data() + kHeaderSize - 8, &sum, sizeof sum);
}

// keys() catches a field present on one side only, toJsonObject() shows differing values on
// failure, and operator== covers anything the first two miss.
void compareCatalogues(const Catalogue& got, const Catalogue& want) {
    QCOMPARE(got.epgUrl, want.epgUrl);
    QCOMPARE(got.channels.size(), want.channels.size());
    for (qsizetype i = 0; i < want.channels.size(); ++i) {
        QCOMPARE(got.channels.at(i).keys(), want.channels.at(i).keys());
        QCOMPARE(got.channels.at(i).toJsonObject(), want.channels.at(i).toJsonObject());
        QVERIFY(got.channels.at(i) == want.channels.at(i));
    }
}

} // namespace

class TestCatalogueSnapshot : public QObject {
    Q_OBJECT

private slots:
    void roundTrip() {
        QTemporaryDir dir;
        // The file name is derived from the profile. The check below shows that the profile's host
        // name does not appear in it.
        const QString path = snapshotPath(dir.path(), kProfile, SnapshotKind::Catalogue);
        QVERIFY(!QFileInfo(path).fileName().contains(QLatin1String("panel")));
        const Catalogue want = sample();
        // createdMs 1234 and the guide address are stored beside the catalogue and must come back
        // unchanged.
        QVERIFY(writeCatalogueSnapshot(path, kProfile,
                                       {want, QStringLiteral("http://guide.example/x.xml"), 1234}));
        const std::optional<CatalogueSnapshot> got = readCatalogueSnapshot(path, kProfile);
        QVERIFY(got);
        QCOMPARE(got->createdMs, 1234);
        QCOMPARE(got->guideAddress, QStringLiteral("http://guide.example/x.xml"));
        compareCatalogues(got->catalogue, want);
        // Read twice, the same file gives the same catalogue: reading never consumes it.
        QVERIFY(readCatalogueSnapshot(path, kProfile));
        // The request headers of the playlist came back with their entry.
        QVERIFY(got->catalogue.channels.at(0).hasOtherFields());
        // Channel 1 came from a line with no EXTVLCOPT options, so it must carry no other fields.
        QVERIFY(!got->catalogue.channels.at(1).hasOtherFields());
    }

    // Every way a file can differ from what this program wrote for this
    // profile: ignored, deleted, one log line.
    void rejected_data() {
        // One string column naming the damage that rejected() applies to a freshly written file.
        QTest::addColumn<QString>("change");
        QTest::newRow("zero bytes") << "empty";
        QTest::newRow("random bytes") << "random";
        QTest::newRow("cut in half") << "half";
        QTest::newRow("one byte changed") << "flip";
        QTest::newRow("another format version") << "version";
        QTest::newRow("another program version") << "program";
        QTest::newRow("another profile") << "profile";
        QTest::newRow("entry count that lies") << "count";
        QTest::newRow("category count that lies") << "categories";
        QTest::newRow("slot end past the text") << "slot";
    }
    // Every row starts from a valid snapshot and damages it one way. Each must then yield no
    // catalogue, exactly one [Snapshot] log line, and no file left behind.
    void rejected() {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = snapshotPath(dir.path(), kProfile, SnapshotKind::Catalogue);
        QVERIFY(writeCatalogueSnapshot(path, kProfile, {sample(), {}, 1}));
        QByteArray bytes = readAll(path);
        // Only the "profile" row changes this: it reads an intact file under a different profile.
        QString reader = kProfile;
        if (change == u"empty") {
            bytes.clear();
        } else if (change == u"random") {
            bytes.resize(4096);
            // Seed 7 makes the 4096 bytes, 1024 words of 32 bits, the same on every run.
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        } else if (change == u"half") {
            // The file now ends halfway through what the writer produced.
            bytes.truncate(bytes.size() / 2);
        } else if (change == u"flip") {
            // A single bit is flipped 40 bytes before the end, with no resum, so the stored
            // checksum no longer matches the body.
            bytes[bytes.size() - 40] = char(bytes[bytes.size() - 40] ^ 0x10);
        } else if (change == u"version") {
            // Byte 12 lies in the header, outside the range resum checksums, so only a header
            // check can reject this row.
            bytes[12] = char(bytes[12] + 1);
        } else if (change == u"program") {
            // Byte 16 is also in the header, before the checksummed body.
            bytes[16] = 'X';
        } else if (change == u"profile") {
            // The file is left intact. The read names a different profile from the one the file
            // was written for.
            reader = QStringLiteral("http://other.example/list.m3u");
        } else if (change == u"count" || change == u"categories") {
            // "count" claims 1u << 30 entries at offset 72, and "categories" claims 7 at offset
            // 80. Both offsets lie inside the header.
            const quint64 lie = change == u"count" ? 1u << 30 : 7;
            std::memcpy(bytes.data() + 72 + (change == u"count" ? 0 : 8), &lie, sizeof lie);
            // resum keeps the stored checksum matching the body, so only the count checks are left
            // to refuse the file.
            resum(bytes);
        } else if (change == u"slot") {
            // The first entry's last slot end, made longer than its text.
            const qsizetype at = bytes.lastIndexOf(QByteArray("Film")) - 2 - 2 * 9;
            QVERIFY(at > kHeaderSize);
            // 0x7f in both bytes gives a slot end far larger than the text it points into.
            bytes[at + 16] = char(0x7f);
            bytes[at + 17] = char(0x7f);
            // This change is in the body, so the checksum is recomputed and only the slot bounds
            // check can refuse it.
            resum(bytes);
        }
        writeAll(path, bytes);
        // Capture starts after the damaged write, so only lines from the read are counted.
        test::LogCapture log;
        QVERIFY(!readCatalogueSnapshot(path, reader));
        QCOMPARE(log.matching(QStringLiteral("\\[Snapshot\\]")).size(), 1);
        QVERIFY(!QFile::exists(path));
    }

    // A file never written is the ordinary first-start case: nothing is returned and not a single
    // log line is produced.
    void missingIsQuiet() {
        QTemporaryDir dir;
        test::LogCapture log;
        QVERIFY(!readCatalogueSnapshot(dir.filePath(QStringLiteral("none.catalogue")), kProfile));
        QVERIFY(log.lines().isEmpty());
    }

    void unwritableFolder() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(folder));
        // The owner may read and enter the folder but cannot create files in it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // A user who bypasses permissions, such as root, could still write here, and the expected
        // failure would not happen.
        if (QFileInfo(folder).isWritable())
            QSKIP("running as a user that writes anywhere");
        test::LogCapture log;
        QVERIFY(!writeCatalogueSnapshot(snapshotPath(folder, kProfile, SnapshotKind::Catalogue), kProfile,
                                        {sample(), {}, 1}));
        QCOMPARE(log.matching(QStringLiteral("\\[Snapshot\\].*yazılamadı")).size(), 1);
    }

    void fileInPlaceOfFolder() {
        // Root writes anywhere: a file where the folder should be fails for everyone.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("cache"));
        // A regular file takes the folder's name, so the snapshot path has a file where its parent
        // folder should be, whatever the user's permissions.
        writeAll(folder, "not a folder");
        test::LogCapture log;
        QVERIFY(!writeCatalogueSnapshot(snapshotPath(folder, kProfile, SnapshotKind::Catalogue), kProfile,
                                        {sample(), {}, 1}));
        QCOMPARE(log.matching(QStringLiteral("\\[Snapshot\\]")).size(), 1);
    }

    // Two writers at once (two instances of the program): the file is always
    // one of the two catalogues whole, never a mix.
    void twoWriters() {
        QTemporaryDir dir;
        const QString path = snapshotPath(dir.path(), kProfile, SnapshotKind::Catalogue);
        Catalogue a = sample();
        // b shares no entry with a and is far larger, 2000 entries.
        Catalogue b;
        b.epgUrl = QStringLiteral("http://b.example/");
        for (int i = 0; i < 2000; ++i)
            b.channels.append(
                ChannelEntry{{Field::Name, QString::number(i)}, {Field::Type, QStringLiteral("Live")}});
        for (int round = 0; round < 10; ++round) {
            // Both writes target the same path at once on the thread pool. createdMs 1 or 2
            // records which writer produced the file.
            QFuture<bool> first =
                QtConcurrent::run(writeCatalogueSnapshot, path, kProfile, CatalogueSnapshot{a, {}, 1});
            QFuture<bool> second =
                QtConcurrent::run(writeCatalogueSnapshot, path, kProfile, CatalogueSnapshot{b, {}, 2});
            // Each write must report success even while the other runs.
            QVERIFY(first.result() && second.result());
            const std::optional<CatalogueSnapshot> got = readCatalogueSnapshot(path, kProfile);
            QVERIFY(got);
            // createdMs picks the catalogue to compare against, so a file mixing one writer's
            // header with the other's entries would fail here.
            compareCatalogues(got->catalogue, got->createdMs == 1 ? a : b);
        }
    }

    void guideRoundTrip() {
        QTemporaryDir dir;
        const QString path = snapshotPath(dir.path(), kProfile, SnapshotKind::Guide);
        GuideSnapshot want;
        want.address = QStringLiteral("http://guide.example/epg.xml.gz");
        want.createdMs = 99;
        // The two programmes run half an hour each, back to back from this instant.
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000);
        want.programs.insert(
            QStringLiteral("trt1.tr"),
            {EpgProgram{QStringLiteral("Haberler \u00e7\u011f"), start, start.addSecs(1800), {}},
             EpgProgram{QStringLiteral("Dizi"), start.addSecs(1800), start.addSecs(3600), QString(5000, u'x'),
                        QStringLiteral("ev-42")}});
        // A channel with an empty programme list must still be present after reading.
        want.programs.insert(QStringLiteral("empty.tr"), {});
        // Display names are a list per channel id, and QCOMPARE checks their order too.
        want.displayNames.insert(QStringLiteral("trt1.tr"),
                                 {QStringLiteral("TRT 1"), QStringLiteral("TRT1 HD")});
        QVERIFY(writeGuideSnapshot(path, kProfile, want));
        // The guide address is part of the match: the read passes the address the guide is
        // expected from.
        std::optional<GuideSnapshot> got = readGuideSnapshot(path, kProfile, want.address);
        QVERIFY(got);
        QCOMPARE(got->createdMs, 99);
        QCOMPARE(got->programs, want.programs);
        QCOMPARE(got->displayNames, want.displayNames);

        // Another address of the same profile (the user's own guide address
        // now) or another profile: ignored and deleted.
        test::LogCapture log;
        // Same profile but a different guide address: the read is refused and the file deleted, so
        // it is written again before the next case.
        QVERIFY(!readGuideSnapshot(path, kProfile, QStringLiteral("http://other.example/epg.xml")));
        QVERIFY(!QFile::exists(path));
        QVERIFY(writeGuideSnapshot(path, kProfile, want));
        // A different profile with the right guide address is refused as well.
        QVERIFY(!readGuideSnapshot(path, QStringLiteral("xtream://http://x:::a:::b"), want.address));
        QVERIFY(!QFile::exists(path));
        // Exactly one [Snapshot] line per refusal, two in all.
        QCOMPARE(log.matching(QStringLiteral("\\[Snapshot\\]")).size(), 2);
        // A catalogue snapshot is not a guide.
        QVERIFY(writeCatalogueSnapshot(path, kProfile, {sample(), {}, 1}));
        // A catalogue file at a guide path is not read as a guide.
        QVERIFY(!readGuideSnapshot(path, kProfile, want.address));
    }
};

// Runs the slots under a QCoreApplication; no GUI objects are needed.
QTEST_GUILESS_MAIN(TestCatalogueSnapshot)
#include "tst_catalogue_snapshot.moc"
