// The backup in a real window on the lab, driven by keys: written from the
// settings hub, restored into another data folder (replace), and files that
// are refused or cannot be written, with the data folder left as it was.
// Screenshots of the question in Turkish and English for a person.
#include "browse/dashboard_screen.h"
#include "catalogue/channel_organisation.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/watch_history.h"
#include "settings/backup.h"
#include "settings/backup_question.h"
#include "settings/settings_screen.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/file_pick.h"
#include "ui/navigator.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace korvala;

namespace {

// Builds a profile record that differs only in name and address; every other field is the same
// fixed value or empty for each profile these tests make.
ProfileRecord record(const QString& name, const QString& url) {
    return ProfileRecord{name, url, "58163", "FFC107", {}, {}};
}

// Preferences keep structured values as JSON text, so an array or object is turned into one-line
// JSON before it is stored with setString. Any value that is not an array goes through toObject.
QString compact(const QJsonValue& value) {
    return QString::fromUtf8(value.isArray()
                                 ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Everything a backup keeps, as the program stores it, for the profile at url.
void seedEverything(Preferences& p, const QString& url, const QString& language) {
    // The same film address feeds the history entry and the position and duration keys through
    // urlHash, so all three refer to one watched item.
    const QString film = "http://127.0.0.1:9/movie/film.mp4";
    p.setString(keys::kLanguage, language);
    p.setString(keys::kFavourites, compact(QJsonArray{QJsonObject{{"name", "Lab Bir"},
                                                                  {"url", "http://127.0.0.1:9/live/1.ts"},
                                                                  {"type", "Live"},
                                                                  {"category", "Haber"}}}));
    p.setString(keys::kVodRatings, compact(QJsonObject{{"Lab Film", "like"}}));
    // The entry carries the urlHash of its own address, which is the hash the position and
    // duration keys below are built from.
    p.setString(keys::kWatchHistory, compact(QJsonArray{QJsonObject{{"url", film},
                                                                    {"urlHash", urlHash(film)},
                                                                    {"name", "Lab Film"},
                                                                    {"type", "Movie"},
                                                                    {"watchedAt", qint64(1700000000000)}}}));
    // A position and a duration are both seeded for the film; the question still counts this as
    // one position (see the count check after the restore).
    p.setInt(positionKey(urlHash(film)), 95);
    p.setInt(durationKey(urlHash(film)), 600);
    // Hides the category "Spor" in live browsing, stored under the hash of the profile's address
    // so it belongs to this profile only.
    ChannelOrganisation organisation;
    organisation.mode(BrowseMode::Live).hiddenCategories.insert("Spor");
    saveOrganisation(p, urlHash(url), organisation);
    // The guide keys name a profile by the start of its address's SHA-256.
    const QString guideKey =
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    p.setString(QString(keys::kEpgMatchesPrefix) + guideKey, compact(QJsonObject{{"lab bir", "lab1.tr"}}));
    p.setInt(QString(keys::kEpgOffsetPrefix) + guideKey, 60);
    p.setStringList(keys::kEpgUrlOverride, {"http://127.0.0.1:9/epg/a.xml", "http://127.0.0.1:9/epg/b.xml"});
    p.setBool(keys::kHardwareAccel, false);
    p.setBool(keys::kAutoPlay, false);
    p.setBool(keys::kPlayerMuted, true);
    // The picture mode is keyed by urlHash of the profile address, unlike the guide keys above,
    // which use the SHA-256 prefix.
    p.setString(QString(keys::kPictureModePrefix) + urlHash(url), "fill");
    p.setInt(keys::kPlayerVolume, 40);
    p.setString(keys::kChannelNumbers, "order");
    p.setInt(keys::kRefreshHours, 6);
}

// The kept keys of a data folder's preferences file, as they are on disk.
QJsonObject keptOnDisk(const test::TempDataDir& dir) {
    // Reads the file itself rather than asking Preferences, so the result shows what a flush
    // actually wrote.
    QFile file(dir.file("preferences.json"));
    // A missing or unreadable file gives an empty object, which then fails the comparisons that
    // use it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonObject kept;
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        // Only keys that isBackupKey accepts are compared; anything else the program writes to the
        // file is ignored.
        if (isBackupKey(it.key()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

// An unreadable file gives an empty array; the refusal test checks for this before it compares.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A test window on the given profiles, with the active one and a seed applied to its preferences,
// plus helpers that drive it by keys as a person would.
struct Window : test::AppWindow {
    Window(const QList<ProfileRecord>& profiles, const QString& active,
           const std::function<void(Preferences&)>& seed)
        : test::AppWindow(profiles, active, {}, seed) {}

    // From the dashboard's main view to the tile at row of the settings hub, by keys.
    void openSettingsTile(int row) {
        // The settings button only exists once the dashboard's main view is up, so this waits for
        // it first.
        QTRY_VERIFY(currentAs<DashboardScreen>() && item("dashboardMain"));
        // Focus is put on the settings button directly, so that Return opens the hub.
        qobject_cast<QQuickItem*>(item("settingsButton"))->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(currentAs<SettingsScreen>());
        QTRY_COMPARE(focusedName(), QString("settingTile0"));
        // Moves down one tile at a time until the wanted row has focus. If a key press does not
        // move the focus, for example at the last tile, the check stops the test instead of
        // pressing forever.
        while (focusedName() != "settingTile" + QString::number(row)) {
            const QString before = focusedName();
            key(Qt::Key_Down);
            QVERIFY2(focusedName() != before, qPrintable(before));
        }
        key(Qt::Key_Return);
    }
    // Open dialogs' component names joined by commas in openIds order; an empty string means no
    // dialog is open.
    QString dialogs() const {
        QStringList open;
        for (int id : context->dialogs()->openIds())
            open << context->dialogs()->componentOf(id);
        return open.join(',');
    }
    // Gives the state of the one open dialog cast to S, or null when there are zero or several
    // dialogs or the state is of another type.
    template <class S> S* openDialog() const {
        const QList<int> ids = context->dialogs()->openIds();
        return ids.size() == 1 ? qobject_cast<S*>(context->dialogs()->stateOf(ids.first())) : nullptr;
    }
    // The file dialog open in the mode given takes path, as if the user chose it.
    void chooseFile(const QString& path, bool save) {
        // The file picker must be the only dialog open before a file is chosen.
        QTRY_COMPARE(dialogs(), "ui/FilePickDialog.qml");
        FilePickState* pick = openDialog<FilePickState>();
        QVERIFY(pick);
        // Export opens the picker in save mode and import in open mode; a mismatch fails here.
        QCOMPARE(pick->saveMode(), save);
        pick->choose(QUrl::fromLocalFile(path));
        // Waits for the picker to close, so the next steps see the dialog that follows it, or
        // none.
        QTRY_VERIFY(!dialogs().contains("FilePickDialog"));
    }
    QString snack() const { return text("snackBarText"); }
};

} // namespace

class TestBackupView : public QObject {
    Q_OBJECT
private slots:
    // One lab server serves every test; if it fails to start, the whole run stops with its error
    // text.
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void exportThenReplaceElsewhere_data();
    void exportThenReplaceElsewhere();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void exportThatCannotWriteSaysSo();

private:
    test::LabServer m_lab;
};

// The two rows swap the languages, so the question appears once in each language while the backup
// carries the other one. This makes the restored language visible.
void TestBackupView::exportThenReplaceElsewhere_data() {
    QTest::addColumn<QString>("backupLanguage"); // of the data folder written to the backup
    QTest::addColumn<QString>("freshLanguage");  // of the data folder it is restored into
    QTest::newRow("question in Turkish") << "en"
                                         << "tr";
    QTest::newRow("question in English") << "tr"
                                         << "en";
}

void TestBackupView::exportThenReplaceElsewhere() {
    QFETCH(QString, backupLanguage);
    QFETCH(QString, freshLanguage);
    QTemporaryDir out;
    const QString path = out.filePath("yedek.json");
    const QString url = m_lab.http("/m3u/small.m3u").toString();
    QJsonObject written;
    {
        // The first window lives in this block, so it is closed before the second window opens.
        // Only the written keys survive it.
        Window w({record("Lab", url)}, url, [&](Preferences& p) { seedEverything(p, url, backupLanguage); });
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.openSettingsTile(SettingsScreen::ExportTile);
        w.chooseFile(path, true);
        QTRY_COMPARE(w.snack(), w.context->t("backup_written"));
        // Flushes so the file on disk holds every seeded key before it is read back.
        QVERIFY(w.context->preferences().flush());
        written = keptOnDisk(w.dir);
    }
    // The count follows from what seedEverything sets and what isBackupKey accepts; a change to
    // either changes this number.
    QCOMPARE(written.size(), 19); // every kind of kept key was seeded and written
    QVERIFY(QFile::exists(path));

    // Another data folder with a profile of its own and nothing else.
    const QString other = m_lab.http("/m3u/small-noguide.m3u").toString();
    Window w({record("Yeni", other)}, other,
             [&](Preferences& p) { p.setString(keys::kLanguage, freshLanguage); });
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    w.openSettingsTile(SettingsScreen::ImportTile);
    w.chooseFile(path, false);
    QTRY_COMPARE(w.dialogs(), "settings/BackupQuestionDialog.qml");
    // Cancel must hold the focus when the question opens, so a stray Enter changes nothing.
    QTRY_COMPARE(w.focusedName(), "backupCancel");
    const QString question = w.text("backupQuestionText");
    // One of each kind (positions count once, without their durations).
    QCOMPARE(question, w.context->t("backup_counts").arg(1).arg(1).arg(1).arg(1).arg(1).arg(1));
    // The screenshot takes the fresh folder's language, which is the language the question is
    // shown in.
    w.screenshot("backup_question_" + freshLanguage + ".png");
    // Cancel holds the focus; replace is two steps to the right.
    w.key(Qt::Key_Right, 2);
    QCOMPARE(w.focusedName(), "backupReplace");
    w.key(Qt::Key_Return);

    // The program starts over on the restored profile, in the backup's language.
    QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));
    // The dashboard opens on the backed-up profile's address, not on the fresh folder's own, so
    // the replace brought the profiles too.
    QCOMPARE(w.currentAs<DashboardScreen>()->profileUrl(), url);
    QCOMPARE(w.context->appLanguage(), backupLanguage);
    // After the restore the navigator holds a single screen, not the settings screens that led to
    // the import.
    QCOMPARE(w.nav()->depth(), 1);
    QTRY_COMPARE(w.snack(), w.context->t("backup_restored"));
    QVERIFY(w.context->preferences().flush());
    // The kept keys on disk now match those exported byte for byte as JSON; nothing of the fresh
    // folder's kept keys remains, not even its language.
    QCOMPARE(keptOnDisk(w.dir), written);
}

void TestBackupView::refusedFileChangesNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("refusal");
    // The smallest backup in the expected form; each row below spoils it in exactly one way.
    const QByteArray ours =
        R"({"format": "korvala-backup", "version": 1, "preferences": {"app_lang": "en"}})";
    // Half of the text cuts the JSON off, so it cannot be parsed at all.
    QTest::newRow("damaged") << ours.left(ours.size() / 2) << "backup_damaged";
    QTest::newRow("newer version") << QByteArray(ours).replace("\"version\": 1", "\"version\": 2")
                                   << "backup_other_version";
    // Valid JSON, but without the format marker.
    QTest::newRow("other JSON") << QByteArray(R"({"app_lang": "en"})") << "backup_not_ours";
    // 50 << 20 is 52,428,800 bytes of spaces with the valid backup at the front. The content would
    // parse, so only its size can refuse it.
    QByteArray huge(50 << 20, ' ');
    huge.replace(0, ours.size(), ours);
    QTest::newRow("50 MB") << huge << "backup_too_large";
}

void TestBackupView::refusedFileChangesNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, refusal);
    QTemporaryDir out;
    const QString path = out.filePath("yedek.json");
    {
        // The file is written in its own block, so it is closed before the import reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    const QString url = m_lab.http("/m3u/small.m3u").toString();
    Window w({record("Lab", url)}, url, [&](Preferences& p) { seedEverything(p, url, "tr"); });
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));
    // Flushes before taking the snapshot, so "before" is the full on-disk state the import must
    // leave untouched.
    QVERIFY(w.context->preferences().flush());
    const QByteArray before = fileBytes(w.dir.file("preferences.json"));
    QVERIFY(!before.isEmpty());

    w.openSettingsTile(SettingsScreen::ImportTile);
    w.chooseFile(path, false);
    QTRY_COMPARE(w.snack(), w.context->t(refusal));
    // A refusal keeps the user on the settings screen; the next check waits until that screen has
    // finished its work.
    QVERIFY(w.currentAs<SettingsScreen>());
    QVERIFY(test::waitIdle(w.currentAs<SettingsScreen>()));
    QCOMPARE(w.dialogs(), QString()); // no question
    QVERIFY(w.context->preferences().flush());
    // The preferences file must be byte-identical, not only equal in its kept keys.
    QCOMPARE(fileBytes(w.dir.file("preferences.json")), before);
}

void TestBackupView::exportThatCannotWriteSaysSo() {
    QTemporaryDir out;
    const QString url = m_lab.http("/m3u/small.m3u").toString();
    // The language is set to English so the screenshot's name matches the language shown.
    Window w({record("Lab", url)}, url, [](Preferences& p) { p.setString(keys::kLanguage, "en"); });
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    w.openSettingsTile(SettingsScreen::ExportTile);
    // A folder that does not exist: no file can be made there.
    w.chooseFile(out.filePath("missing/yedek.json"), true);
    QTRY_COMPARE(w.snack(), w.context->t("backup_write_failed"));
    // A failed write must leave no file behind.
    QVERIFY(!QFile::exists(out.filePath("missing/yedek.json")));
    w.screenshot("backup_write_failed_en.png");
}

// QTEST_MAIN with a GUI application, because these tests open real windows.
QTEST_MAIN(TestBackupView)
#include "tst_backup_view.moc"
