// The backup file: export and import into a fresh data folder give the same
// preferences file; merging profiles, favourites and history by address; and
// files of another version, damaged, not ours or too large are refused with
// nothing changed.
#include "platform/address_scrambler.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "settings/backup.h"
#include "support/testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace korvala;

namespace {

// One scrambler, made on first use with a fixed key, shared by the helpers and passed to
// applyBackup, so addresses written by fill and addresses written back on import are encoded the
// same way; the round trip compares whole files and depends on this.
const AddressScrambler& scrambler() {
    static const AddressScrambler s(QByteArrayLiteral("backup-test-key"));
    return s;
}

// Compact JSON text of an array, the form in which these tests store every list key as a single
// string preference.
QString arrayText(const QJsonArray& a) {
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// A profile whose address is scrambled; the merge cases give two profiles the same address under
// different names, for example "Ev" and "Ev (yedek)", to show that address decides identity.
QJsonObject profile(const QString& name, const QString& address) {
    return {
        {"name", name}, {"url", scrambler()._encodeUrl(address)}, {"iconCode", "58163"}, {"color", "FFC107"}};
}

// The address is built from the name and left unscrambled, so two favourites with the same name
// count as the same address in a merge.
QJsonObject favourite(const QString& name) {
    return {{"name", name}, {"url", "http://lab/" + name}, {"type", "Live"}, {"category", "Genel"}};
}

// A history entry with no watchedAt time and a scrambled address built from the name.
QJsonObject record(const QString& name) {
    return {{"name", name}, {"url", scrambler()._encodeUrl("http://lab/" + name)}, {"type", "Movie"}};
}

// A data folder in use: one of every kind of kept key, and some that are not kept.
void fill(Preferences& prefs, const QString& who) {
    prefs.setString(keys::kProfiles, arrayText({profile(who, "http://" + who + "/list.m3u")}));
    prefs.setString(keys::kActiveProfileUrl, scrambler()._encodeUrl("http://" + who + "/list.m3u"));
    prefs.setString(keys::kFavourites, arrayText({favourite(who + "-fav")}));
    prefs.setString(keys::kWatchHistory, arrayText({record(who + "-film")}));
    // The round trip expects these two keys together to count as one position.
    prefs.setInt(QStringLiteral("pos_123"), 600);
    prefs.setInt(QStringLiteral("pos_123_dur"), 5400);
    prefs.setString(keys::kVodRatings, R"({"Film":"like"})");
    prefs.setString(QStringLiteral("channel_organisation_77"),
                    R"({"version":1,"Live":{"hiddenCategories":["HABER \u202e"]}})");
    prefs.setString(keys::kChannelNumbers, "order");
    prefs.setString(keys::kEpgUrlOverride, "http://lab/guide.xml");
    // Two entries in this object, which the round trip counts as guideMatches 2.
    prefs.setString(QStringLiteral("epg_matches_0123456789abcdef"), R"({"Genel|TRT 1":"trt1.tr","x":"y"})");
    prefs.setInt(QStringLiteral("epg_offset_0123456789abcdef"), -60);
    prefs.setInt(keys::kRefreshHours, 6);
    prefs.setString(keys::kLanguage, "de");
    prefs.setBool(keys::kHardwareAccel, false);
    prefs.setStringList(keys::kSearchHistory, {"kayıp"}); // the program's own: not kept
}

// An unreadable file gives empty bytes, which parse to a null document and so fail the comparison
// instead of throwing.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names in array order; the merge checks depend on that order, not only on which names are
// present.
QStringList names(const QString& arrayJson) {
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(arrayJson.toUtf8()).array())
        out << v.toObject().value("name").toString();
    return out;
}

} // namespace

// Tests exportBackup, readBackup and applyBackup together, each on preferences in its own
// temporary folder.
class TestBackup : public QObject {
    Q_OBJECT

private slots:
    // Export, then import into a fresh data folder: the same preferences file.
    void roundTripIntoAFreshFolder() {
        test::TempDataDir first, fresh;
        QByteArray exported;
        {
            Preferences prefs(first.path());
            fill(prefs, "ev");
            // The search history is never carried over, so it is dropped here; otherwise the first
            // folder's file would hold a key the fresh one never gets.
            prefs.remove(keys::kSearchHistory);
            // Flushing writes first's preferences.json, which is compared at the end of the test.
            QVERIFY(prefs.flush());
            exported = exportBackup(prefs);
        }
        QString error;
        const std::optional<BackupContents> backup = readBackup(exported, &error);
        QVERIFY2(backup, qPrintable(error));
        // The counts that readBackup reports, one for each kind of record that fill wrote.
        QCOMPARE(backup->profiles, 1);
        QCOMPARE(backup->favourites, 1);
        QCOMPARE(backup->history, 1);
        QCOMPARE(backup->positions, 1);
        QCOMPARE(backup->organisations, 1);
        QCOMPARE(backup->guideMatches, 2);
        {
            Preferences prefs(fresh.path());
            // Replace, into an empty folder, should rebuild exactly what was exported.
            applyBackup(prefs, scrambler(), *backup, BackupImport::Replace);
            QVERIFY(prefs.flush());
        }
        // Parsed documents are compared rather than bytes, so layout and whitespace do not matter.
        QCOMPARE(QJsonDocument::fromJson(fileBytes(fresh.file("preferences.json"))),
                 QJsonDocument::fromJson(fileBytes(first.file("preferences.json"))));
    }

    // Profiles and favourites by address, history by address, other keys only
    // where the folder has none.
    void merge() {
        test::TempDataDir dir;
        Preferences source(dir.path() + "/a");
        fill(source, "yedek");
        // The backup's "Ev (yedek)" has the same address as the folder's "ev" profile, so the
        // folder's name wins and only Yazlık is added.
        source.setString(keys::kProfiles, arrayText({profile("Ev (yedek)", "http://ev/list.m3u"),
                                                     profile("Yazlık", "http://yazlik/list.m3u")}));
        source.setString(keys::kFavourites, arrayText({favourite("b"), favourite("a"), favourite("c")}));
        source.setString(keys::kWatchHistory, arrayText({record("x"), record("shared")}));
        const std::optional<BackupContents> backup = readBackup(exportBackup(source), nullptr);
        QVERIFY(backup);

        Preferences prefs(dir.path() + "/b");
        fill(prefs, "ev");
        // Folder a,d plus backup b,a,c gives a,d,b,c: the folder's order first, then the backup's
        // new addresses in the backup's order, with the duplicate a dropped.
        prefs.setString(keys::kFavourites, arrayText({favourite("a"), favourite("d")}));
        // No entry has a time, so the shared record stays where the folder had it and x is
        // appended: shared,y,x.
        prefs.setString(keys::kWatchHistory, arrayText({record("shared"), record("y")}));
        // With this key gone from the folder, the merge takes the backup's value.
        prefs.remove(keys::kChannelNumbers);
        applyBackup(prefs, scrambler(), *backup, BackupImport::Merge);

        QCOMPARE(names(prefs.stringOr(keys::kProfiles)), (QStringList{"ev", "Yazlık"}));
        QCOMPARE(names(prefs.stringOr(keys::kFavourites)), (QStringList{"a", "d", "b", "c"}));
        QCOMPARE(names(prefs.stringOr(keys::kWatchHistory)), (QStringList{"shared", "y", "x"}));
        QCOMPARE(prefs.stringOr(keys::kLanguage), "de");          // kept
        QCOMPARE(prefs.stringOr(keys::kChannelNumbers), "order"); // taken: the folder had none
        // The merge leaves the folder's search history untouched.
        QCOMPARE(prefs.getStringList(keys::kSearchHistory).value_or(QStringList()), QStringList{"kayıp"});
    }

    // One kept key at a time, as the folder has it (null: not at all) and as
    // the backup has it: what the folder holds after a merge.
    void mergeRules_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("local");
        QTest::addColumn<QJsonValue>("backup");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject ev = profile("Ev", "http://ev/list.m3u");
        const QJsonObject evBackup = profile("Ev (yedek)", "http://ev/list.m3u");
        const QJsonObject summer = profile("Yazlık", "http://yazlik/list.m3u");
        QTest::newRow("profiles by address")
            << QString(keys::kProfiles) << QJsonValue(QJsonArray{ev})
            << QJsonValue(QJsonArray{evBackup, summer}) << QJsonValue(QJsonArray{ev, summer});
        QTest::newRow("favourites by address")
            << QString(keys::kFavourites) << QJsonValue(QJsonArray{favourite("a"), favourite("d")})
            << QJsonValue(QJsonArray{favourite("b"), favourite("a")})
            << QJsonValue(QJsonArray{favourite("a"), favourite("d"), favourite("b")});

        // A negative time means the record has no watchedAt field at all.
        const auto seen = [](const QString& name, const QString& film, double at) {
            QJsonObject r{{"name", name}, {"url", "http://lab/" + film}, {"type", "Movie"}};
            if (at >= 0)
                r.insert("watchedAt", at);
            return r;
        };
        const QString history = keys::kWatchHistory;
        // For address a the backup's time 200 beats 100; for b neither side has a time and the
        // folder's "B" stays; the result is sorted newest first, so C at 150 goes between.
        QTest::newRow("history: the newer record of an address, newest first")
            << history << QJsonValue(QJsonArray{seen("A here", "a", 100), seen("B", "b", -1)})
            << QJsonValue(
                   QJsonArray{seen("A there", "a", 200), seen("C", "c", 150), seen("B there", "b", -1)})
            << QJsonValue(QJsonArray{seen("A there", "a", 200), seen("C", "c", 150), seen("B", "b", -1)});
        QTest::newRow("history: the folder's newer record stays")
            << history << QJsonValue(QJsonArray{seen("A here", "a", 300)})
            << QJsonValue(QJsonArray{seen("A there", "a", 200)})
            << QJsonValue(QJsonArray{seen("A here", "a", 300)});
        QTest::newRow("history: a record with a time is newer than one without")
            << history << QJsonValue(QJsonArray{seen("A here", "a", -1)})
            << QJsonValue(QJsonArray{seen("A there", "a", 5)})
            << QJsonValue(QJsonArray{seen("A there", "a", 5)});
        // Folder times are 1000, 998 … 972 and backup times 999, 997 … 971. Sorted, the twenty
        // newest run from 1000 down to 981, which is the first ten of each list interleaved, so
        // the merge must keep at most twenty entries.
        QJsonArray many, manyBackup, newestTwenty;
        for (int i = 0; i < 15; ++i) {
            many.append(seen("here", QString::number(i), 1000 - 2 * i));
            manyBackup.append(seen("there", "b" + QString::number(i), 999 - 2 * i));
        }
        for (int i = 0; i < 10; ++i)
            newestTwenty << many.at(i) << manyBackup.at(i);
        QTest::newRow("history: the twenty newest of both")
            << history << QJsonValue(many) << QJsonValue(manyBackup) << QJsonValue(newestTwenty);

        const QString matches = "epg_matches_0123456789abcdef";
        // The channel keys are merged as a union; on a key both sides hold, the folder's value
        // wins.
        QTest::newRow("guide matches: the folder's where both match a channel")
            << matches << QJsonValue(QJsonObject{{"Genel|TRT 1", "trt1.tr"}, {"Genel|ATV", "atv.tr"}})
            << QJsonValue(QJsonObject{{"Genel|TRT 1", "trt1hd.tr"}, {"Spor|S Sport", "ssport.tr"}})
            << QJsonValue(QJsonObject{
                   {"Genel|TRT 1", "trt1.tr"}, {"Genel|ATV", "atv.tr"}, {"Spor|S Sport", "ssport.tr"}});
        QTest::newRow("guide matches: the backup's when the folder has none")
            << matches << QJsonValue() << QJsonValue(QJsonObject{{"Genel|TRT 1", "trt1hd.tr"}})
            << QJsonValue(QJsonObject{{"Genel|TRT 1", "trt1hd.tr"}});
        // Offsets are not merged: the folder's value stays whenever it has one.
        QTest::newRow("guide offset: the folder's")
            << "epg_offset_0123456789abcdef" << QJsonValue(60) << QJsonValue(-120) << QJsonValue(60);
        QTest::newRow("guide offset: the backup's when the folder has none")
            << "epg_offset_0123456789abcdef" << QJsonValue() << QJsonValue(-120) << QJsonValue(-120);
    }
    void mergeRules() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, local);
        QFETCH(QJsonValue, backup);
        QFETCH(QJsonValue, expected);
        // Numbers are stored as ints, arrays as compact text and objects as indented text; a null
        // value stores nothing, which leaves the key missing from the folder.
        const auto store = [&key](Preferences& prefs, const QJsonValue& value) {
            if (value.isDouble())
                prefs.setInt(key, qint64(value.toDouble()));
            else if (value.isArray())
                prefs.setString(key, arrayText(value.toArray()));
            else if (value.isObject())
                prefs.setString(key, QString::fromUtf8(QJsonDocument(value.toObject()).toJson()));
        };
        test::TempDataDir dir;
        Preferences source(dir.path() + "/a");
        // The backup side goes through a real export and read, so the merge sees the value in its
        // parsed backup form.
        store(source, backup);
        const std::optional<BackupContents> contents = readBackup(exportBackup(source), nullptr);
        QVERIFY(contents);
        Preferences prefs(dir.path() + "/b");
        store(prefs, local);
        applyBackup(prefs, scrambler(), *contents, BackupImport::Merge);
        // Numeric keys are read back as ints; the others are parsed from the stored text and
        // compared as documents.
        if (expected.isDouble()) {
            QCOMPARE(prefs.getInt(key), qint64(expected.toDouble()));
        } else {
            const QJsonDocument got = QJsonDocument::fromJson(prefs.stringOr(key).toUtf8());
            QCOMPARE(got, expected.isArray() ? QJsonDocument(expected.toArray())
                                             : QJsonDocument(expected.toObject()));
        }
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        test::TempDataDir dir;
        Preferences prefs(dir.path());
        fill(prefs, "ev");
        // Every bad variant is made by editing the text of a good export, which relies on
        // exportBackup writing each pair as "key": value with a space after the colon.
        const QByteArray good = exportBackup(prefs);
        QByteArray newer = good;
        newer.replace("\"version\": 1", "\"version\": 2");
        QByteArray wrongType = good;
        wrongType.replace("\"hardware_accel\": false", "\"hardware_accel\": {\"on\": false}");
        QByteArray unknownKey = good;
        // Renaming a kept key to one the program does not know must be refused, not skipped.
        unknownKey.replace("\"app_lang\"", "\"iptv_secret\"");
        QByteArray huge = good;
        // 50 << 20 is 52,428,800 bytes of 'a', so the file grows past the size limit while staying
        // valid JSON.
        huge.replace("\"app_lang\": \"de\"", "\"app_lang\": \"" + QByteArray(50 << 20, 'a') + "\"");
        QTest::newRow("a newer version") << newer << "backup_other_version";
        QTest::newRow("cut short") << good.left(good.size() / 2) << "backup_damaged";
        QTest::newRow("a value no preference holds") << wrongType << "backup_damaged";
        QTest::newRow("a key the program does not keep") << unknownKey << "backup_damaged";
        QTest::newRow("JSON that is not ours")
            << QByteArray("{\"name\": \"TRT 1\", \"url\": \"x.m3u\"}") << "backup_not_ours";
        QTest::newRow("favourites instead") << QByteArray("[{\"name\": \"TRT 1\"}]") << "backup_not_ours";
        QTest::newRow("50 MB") << huge << "backup_too_large";
        // Empty input counts as damaged rather than as not ours.
        QTest::newRow("empty") << QByteArray() << "backup_damaged";
    }
    void refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QString got;
        // On refusal readBackup returns no contents and writes an error code into the string it is
        // given.
        QVERIFY(!readBackup(bytes, &got));
        QCOMPARE(got, error);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
