// The settings hub, the player settings, the language screen and the guide
// screen of a channel, on a real preferences file and a fixed clock. The zone
// is Europe/Berlin (see main), so a day can have 23 or 25 hours.
#include "guide/epg_service.h"
#include "platform/clock.h"
#include "platform/player_switches.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "profiles/account_screen.h"
#include "session/profile_session.h"
#include "settings/backup.h"
#include "settings/backup_question.h"
#include "settings/epg_guide_screen.h"
#include "settings/epg_settings_screen.h"
#include "settings/language_screen.h"
#include "settings/player_settings_screen.h"
#include "settings/settings_screen.h"
#include "support/app_fixture.h"
#include "support/localhttpserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/file_pick.h"
#include "ui/navigator.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <ctime>

using namespace korvala;
using test::HttpRoute;

namespace {

// Parses the preferences file from disk; an unreadable file gives an empty object. Used to check
// that a setter wrote its value through at once.
QJsonObject fileOf(const Preferences& prefs) {
    QFile f(prefs.filePath());
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Converts to UTC and adds a fixed "+0000", so the guide reads the same instant whatever the local
// zone. For example, 2024-03-12 10:00 in Berlin (UTC+1) becomes "20240312090000 +0000".
QByteArray xmltvTime(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

// One XMLTV programme of channel "c"; the desc element is left out when desc is empty.
QByteArray programme(const QDateTime& start, const QDateTime& end, const QByteArray& title,
                     const QByteArray& desc = {}) {
    return "<programme start=\"" + xmltvTime(start) + "\" stop=\"" + xmltvTime(end) +
           "\" channel=\"c\"><title>" + title + "</title>" +
           (desc.isEmpty() ? "" : "<desc>" + desc + "</desc>") + "</programme>\n";
}

// A context whose guide holds the given programmes of channel "c", loaded
// with the clock at `loadAt` (the guide keeps a window around that time).
struct Guide : test::AppFixture {
    // The context gets this clock by pointer through withClock, so a later clock.set changes the
    // time the screens see.
    FixedClock clock;
    test::LocalHttpServer server;
    static AppOptions withClock(FixedClock* clock) {
        AppOptions o;
        o.clock = clock;
        return o;
    }
    Guide(const QDateTime& loadAt, const QByteArray& programmes)
        : test::AppFixture(withClock(&clock)), clock(loadAt) {
        // The programmes are wrapped in a tv root and served as XML from the local server.
        server.setRoute("/g.xml", HttpRoute::ok("<tv>" + programmes + "</tv>", "text/xml"));
        // Waits for the load to finish, so each test starts with the guide already loaded at
        // loadAt.
        QCoro::waitFor(context->epg().loadEpg(server.url("/g.xml").toString()));
    }
    // Every guide opens under the name "Kanal"; the result is null if the guide screen is not the
    // current screen.
    EpgGuideScreen* open(const QString& id, const QString& logo = {}) {
        context->routes().openGuide(id, "Kanal", logo);
        return currentAs<EpgGuideScreen>();
    }
};

// The row model's fields gathered column by column, so each column is compared as one list; look
// is kept as an int to compare with the data rows.
struct Rows {
    QStringList starts, titles, descs;
    QList<int> looks;
};

Rows rowsOf(const GuideRowModel* model) {
    Rows r;
    for (const GuideRowModel::Row& row : model->rows()) {
        r.starts << row.start;
        r.titles << row.title;
        r.descs << row.desc;
        r.looks << int(row.look);
    }
    return r;
}

} // namespace

class TestSettingsScreens : public QObject {
    Q_OBJECT
private slots:
    void hubTilesOpenTheirScreens();
    void hubIsCompactUnder500();
    void importAnswers_data();
    void importAnswers();
    void playerSwitches_data();
    void playerSwitches();
    void language_data();
    void language();
    void languageChangeStartsAgainInTheNewLanguage();
    void guideRows_data();
    void guideRows();
    void guideChannelChosenByHand();
    void guideOfAChannelWithAnArchive();
    void guideOnClockChangeDays_data();
    void guideOnClockChangeDays();
    void guideWithoutData();
};

void TestSettingsScreens::hubTilesOpenTheirScreens() {
    test::AppFixture f;
    f.context->routes().openSettings();
    auto* hub = f.currentAs<SettingsScreen>();
    QVERIFY(hub);
    // Checks the tiles model's consistency while the test runs and reports problems as test
    // failures.
    QAbstractItemModelTester tester(hub->tiles(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(hub->tiles()->rowCount(), 6);
    const QStringList titles{"account_management", "player_settings", "epg_settings",
                             "language_options",   "backup_export",   "backup_import"};
    const QStringList screens{"AccountScreen", "PlayerSettingsScreen", "EpgSettingsScreen", "LanguageScreen"};
    // Export and import are tried first: they open a file picker, not a screen.
    for (int row = 4; row < 6; ++row) {
        // Export and import ask for a file first; dismissed, nothing else happens.
        QCOMPARE(hub->tiles()->tiles().at(row).title, f.context->t(titles.at(row)));
        QList<bool> saveModes;
        // Each dialog that opens is expected to be a file picker; its mode is recorded and the
        // picker is dismissed.
        f.answer = [&saveModes](DialogState* state) {
            auto* pick = qobject_cast<FilePickState*>(state);
            QVERIFY(pick);
            saveModes << pick->saveMode();
            pick->dismiss();
        };
        hub->openTile(row);
        QVERIFY(test::waitIdle(hub));
        // Exactly one picker opens per tile, in save mode only for the export tile.
        QCOMPARE(saveModes, QList<bool>{row == SettingsScreen::ExportTile});
        // No screen is pushed and no message is shown after a dismissed picker.
        QCOMPARE(f.nav()->depth(), 1);
        QVERIFY(f.snacks.isEmpty());
    }
    // The first four tiles push their screen on top of the hub; going back returns to the same hub
    // object.
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(hub->tiles()->tiles().at(row).title, f.context->t(titles.at(row)));
        hub->openTile(row);
        QCOMPARE(f.currentName(), screens.at(row));
        QCOMPARE(f.nav()->depth(), 2);
        f.nav()->current()->goBack();
        QCOMPARE(f.currentAs<SettingsScreen>(), hub);
    }
    QCOMPARE(hub->versionText(), "Korvala IPTV Player v1.0.47");
}

void TestSettingsScreens::importAnswers_data() {
    // Cancel keeps this folder's own favourite; merge adds the backup's favourite but keeps
    // Turkish; replace takes the backup's favourite and German.
    QTest::addColumn<int>("answer"); // -1: cancel, else a BackupImport
    QTest::addColumn<QString>("favourites");
    QTest::addColumn<QString>("language");
    QTest::newRow("cancel") << -1 << "[{\"url\":\"http://lab/a\"}]"
                            << "tr";
    QTest::newRow("merge") << int(BackupImport::Merge)
                           << "[{\"url\":\"http://lab/a\"},{\"url\":\"http://lab/b\"}]"
                           << "tr";
    QTest::newRow("replace") << int(BackupImport::Replace) << "[{\"url\":\"http://lab/b\"}]"
                             << "de";
}

void TestSettingsScreens::importAnswers() {
    QFETCH(int, answer);
    QFETCH(QString, favourites);
    QFETCH(QString, language);
    test::TempDataDir other;
    QByteArray backup;
    {
        Preferences theirs(other.path());
        theirs.setString(keys::kFavourites, R"([{"url":"http://lab/b"}])");
        theirs.setString(keys::kLanguage, "de");
        // The backup is made from another folder's preferences, so its favourite and language
        // differ from this folder's.
        backup = exportBackup(theirs);
    }
    const QString path = other.file("yedek.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(backup) == backup.size());
    file.close();

    test::AppFixture f;
    f.prefs().setString(keys::kFavourites, R"([{"url":"http://lab/a"}])");
    f.prefs().setString(keys::kLanguage, "tr");
    // The backup holds one favourite and a language, so one of the six counts is 1 and the others
    // are 0.
    const QString expectedQuestion = f.context->t("backup_counts").arg(0).arg(1).arg(0).arg(0).arg(0).arg(0);
    f.context->routes().openSettings();
    auto* hub = f.currentAs<SettingsScreen>();
    QString question;
    // Answered from the event loop, as a person answers.
    f.answer = [&](DialogState* state) {
        // Queued, so the answer comes after the dialog has opened and the opening call has
        // returned, not from inside it.
        QMetaObject::invokeMethod(
            state,
            [&, state] {
                if (auto* pick = qobject_cast<FilePickState*>(state)) {
                    pick->choose(QUrl::fromLocalFile(path));
                } else if (auto* ask = qobject_cast<BackupQuestionState*>(state)) {
                    question = ask->text();
                    if (answer == int(BackupImport::Replace))
                        ask->replace();
                    else if (answer == int(BackupImport::Merge))
                        ask->merge();
                    else
                        ask->dismiss();
                }
            },
            Qt::QueuedConnection);
    };
    // An applied backup starts the program over and may destroy the hub; the guard lets the wait
    // stop instead of reading a deleted object.
    QPointer<SettingsScreen> guard(hub);
    hub->importBackup();
    QTRY_VERIFY(!guard || !guard->busy());
    QCOMPARE(question, expectedQuestion);
    QCOMPARE(QJsonDocument::fromJson(f.prefs().stringOr(keys::kFavourites).toUtf8()),
             QJsonDocument::fromJson(favourites.toUtf8()));
    // Merge leaves the language at Turkish; only replace takes the backup's German.
    QCOMPARE(f.context->appLanguage(), language);
    // An applied backup starts the program over; a cancelled one stays.
    QTRY_COMPARE(f.currentName(), answer < 0 ? "SettingsScreen" : "WelcomeScreen");
}

void TestSettingsScreens::hubIsCompactUnder500() {
    test::AppFixture f;
    SettingsScreen hub(f.context.get());
    // The limit is strictly below 500: 500 is not compact, 499.5 is.
    const QList<std::pair<double, bool>> cases{{720, false}, {500, false}, {499.5, true}, {320, true}};
    for (const auto& [height, compact] : cases) {
        hub.setAvailableHeight(height);
        QCOMPARE(hub.compact(), compact);
    }
}

void TestSettingsScreens::playerSwitches_data() {
    QTest::addColumn<QJsonValue>("storedAccel"); // undefined: missing
    QTest::addColumn<QJsonValue>("storedAuto");
    QTest::addColumn<bool>("accel");
    QTest::addColumn<bool>("autoPlay");
    // With no stored values, both switches start on.
    QTest::newRow("fresh installation") << QJsonValue() << QJsonValue() << true << true;
    QTest::newRow("both off") << QJsonValue(false) << QJsonValue(false) << false << false;
    QTest::newRow("one off") << QJsonValue(true) << QJsonValue(false) << true << false;
    // A string and a number are not booleans, so both read as missing and fall back to on.
    QTest::newRow("not booleans count as missing") << QJsonValue("no") << QJsonValue(0) << true << true;
}

void TestSettingsScreens::playerSwitches() {
    QFETCH(QJsonValue, storedAccel);
    QFETCH(QJsonValue, storedAuto);
    QFETCH(bool, accel);
    QFETCH(bool, autoPlay);
    test::TempDataDir dir;
    {
        // Written as another program version might have: raw JSON values.
        QJsonObject o;
        // A null value in the row leaves the key out of the file.
        if (!storedAccel.isNull())
            o.insert(keys::kHardwareAccel, storedAccel);
        if (!storedAuto.isNull())
            o.insert(keys::kAutoPlay, storedAuto);
        QFile file(dir.file("preferences.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The raw JSON is written directly, bypassing Preferences, so values that are not booleans
        // reach the file.
        file.write(QJsonDocument(o).toJson());
    }
    AppOptions options;
    options.dataDir = dir.path();
    AppContext context(options);
    PlayerSettingsScreen screen(&context);
    QCOMPARE(screen.hardwareAccel(), accel);
    QCOMPARE(screen.autoPlay(), autoPlay);

    // Each flip is in the file at once as a boolean, and the player reads it.
    screen.setAutoPlay(!autoPlay);
    // Read from disk without a flush, so the setter must have written through at once.
    QCOMPARE(fileOf(context.preferences()).value(keys::kAutoPlay), QJsonValue(!autoPlay));
    screen.setHardwareAccel(!accel);
    QCOMPARE(fileOf(context.preferences()).value(keys::kHardwareAccel), QJsonValue(!accel));
    // A separate Preferences on the same folder, read the way the player reads its switches.
    const PlayerSwitches read = PlayerSwitches::read(Preferences(dir.path()));
    QCOMPARE(read.autoPlay, !autoPlay);
    QCOMPARE(read.hardwareAccel, !accel);
}

void TestSettingsScreens::language_data() {
    QTest::addColumn<QString>("stored"); // empty: missing
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<QString>("shownIn"); // the interface language the program runs in
    // With nothing stored, the Turkish row is selected and the program runs in Turkish.
    QTest::newRow("fresh installation") << "" << 0 << "tr";
    QTest::newRow("English") << "en" << 1 << "en";
    QTest::newRow("German") << "de" << 2 << "de";
    // An unknown code selects no row; the texts fall back to English.
    QTest::newRow("unknown code") << "fr" << -1 << "fr";
}

void TestSettingsScreens::language() {
    QFETCH(QString, stored);
    QFETCH(int, selectedRow);
    QFETCH(QString, shownIn);
    test::TempDataDir dir;
    if (!stored.isEmpty()) {
        Preferences prefs(dir.path());
        prefs.setString(keys::kLanguage, stored);
        prefs.flush();
    }
    AppOptions options;
    options.dataDir = dir.path();
    AppContext context(options);
    LanguageScreen screen(&context);
    QAbstractItemModelTester tester(screen.languages(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(screen.selectedRow(), selectedRow);
    QCOMPARE(context.appLanguage(), shownIn);
    // The names are each language's own, in fixed row order: Turkish, English, German.
    const QStringList names{"Türkçe", "English", "Deutsch"};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex i = screen.languages()->index(row);
        QCOMPARE(i.data(LanguageListModel::NameRole).toString(), names.at(row));
        QCOMPARE(i.data(LanguageListModel::SelectedRole).toBool(), row == selectedRow);
    }
    if (shownIn == "fr")
        QCOMPARE(context.t("settings"), "Settings");

    // The selected row does nothing: nothing is written, nothing opens.
    if (selectedRow >= 0) {
        // Choosing the row already selected writes nothing. The depth stays 0 because this screen
        // was made directly and nothing is pushed.
        const QByteArray before = fileBytes(dir.file("preferences.json"));
        screen.chooseLanguage(selectedRow);
        QCOMPARE(context.navigator()->depth(), 0);
        QCOMPARE(fileBytes(dir.file("preferences.json")), before);
    }
}

void TestSettingsScreens::languageChangeStartsAgainInTheNewLanguage() {
    const QString url = QUrl::fromLocalFile(test::fixturePath("m3u/small.m3u")).toString();
    test::AppFixture f({}, {ProfileRecord{"P", url, {}, {}, {}, {}}}, url);
    // A known value other than the language is flushed before the snapshot, so the comparison
    // below can show that it survives.
    f.prefs().setBool(keys::kAutoPlay, false);
    f.prefs().flush();
    const QJsonObject before = fileOf(f.prefs());
    f.context->routes().openDashboard(url, Routes::Placement::Reset);
    f.context->routes().openSettings();
    f.currentAs<SettingsScreen>()->openTile(SettingsScreen::LanguageTile);
    // Row 1 is English.
    f.currentAs<LanguageScreen>()->chooseLanguage(1);

    QCOMPARE(f.context->appLanguage(), "en");
    const QJsonObject after = fileOf(f.prefs());
    QCOMPARE(after.value(keys::kLanguage).toString(), "en");
    QJsonObject rest = after;
    rest.remove(keys::kLanguage);
    QCOMPARE(rest, before); // nothing else changed
    // The decider alone, then the active profile's dashboard in its place.
    QCOMPARE(f.nav()->depth(), 1);
    QTRY_COMPARE(f.currentName(), "DashboardScreen");
    QCOMPARE(f.nav()->depth(), 1);
}

void TestSettingsScreens::guideRows_data() {
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("looks");
    QTest::addColumn<QStringList>("descs");
    QTest::addColumn<int>("currentRow");
    const int C = GuideRowModel::Current, P = GuideRowModel::Past, L = GuideRowModel::Later;
    // "Yarın" is missing from every case because it starts tomorrow; the programme from yesterday
    // 23:00 is kept because it runs into today.
    const QStringList all{"Gece", "Sabah", "Öğle", "Gece Yarısı"};
    // The running row shows no description; the others theirs, on one line.
    QTest::newRow("00:30, inside the programme from yesterday")
        << QTime(0, 30) << all << QList<int>{C, L, L, L} << QStringList{"", "", "Haberler ve hava", ""} << 0;
    QTest::newRow("10:00") << QTime(10, 0) << all << QList<int>{P, C, L, L}
                           << QStringList{"Dün gece başladı", "", "Haberler ve hava", ""} << 1;
    // "Sabah" ends at 10:30, and a programme counts as ended at its end time, so nothing runs and
    // the current row is -1.
    QTest::newRow("10:30, exactly at an end: nothing runs")
        << QTime(10, 30) << all << QList<int>{P, L, L, L}
        << QStringList{"Dün gece başladı", "", "Haberler ve hava", ""} << -1;
    QTest::newRow("23:45, the one into tomorrow runs")
        << QTime(23, 45) << all << QList<int>{P, P, P, C}
        << QStringList{"Dün gece başladı", "", "Haberler ve hava", ""} << 3;
}

void TestSettingsScreens::guideRows() {
    QFETCH(QTime, now);
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, looks);
    QFETCH(QStringList, descs);
    QFETCH(int, currentRow);
    // A date away from both clock changes, when Berlin is at UTC+1.
    const QDate today(2024, 3, 12);
    const auto at = [](QDate d, int h, int m) { return QDateTime(d, QTime(h, m)); };
    // Loaded with the clock at 00:30, so the guide's window around that time covers yesterday's
    // late programme and tomorrow's early one.
    Guide f(at(today, 0, 30),
            programme(at(today.addDays(-1), 23, 0), at(today, 1, 0), "Gece", "Dün gece\n  başladı") +
                programme(at(today, 9, 5), at(today, 10, 30), "Sabah") +
                programme(at(today, 12, 0), at(today, 13, 0), "Öğle", "Haberler ve hava") +
                programme(at(today, 23, 30), at(today.addDays(1), 0, 30), "Gece Yarısı") +
                programme(at(today.addDays(1), 0, 30), at(today.addDays(1), 2, 0), "Yarın"));
    QVERIFY(f.context->epg().isLoaded());
    // The clock is moved to the case's time only after the load; the screen reads it when it
    // opens.
    f.clock.set(QDateTime(today, now));
    EpgGuideScreen* screen = f.open("c", "http://127.0.0.1:9/logo.png");
    QVERIFY(screen);
    QAbstractItemModelTester tester(screen->programmes(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const Rows rows = rowsOf(screen->programmes());
    QCOMPARE(rows.titles, titles);
    QCOMPARE(rows.looks, looks);
    QCOMPARE(rows.descs, descs);
    // Starts are shown in local time; the first row shows yesterday's 23:00.
    QCOMPARE(rows.starts, (QStringList{"23:00", "09:05", "12:00", "23:30"}));
    QCOMPARE(screen->currentRow(), currentRow);
    QVERIFY(!screen->isEmpty());
    QVERIFY(screen->hasLogo());
    if (currentRow >= 0) {
        const double progress = screen->programmes()->rows().at(currentRow).progress;
        QVERIFY(progress > 0 && progress < 1);
    }
    if (now == QTime(10, 0))
        QCOMPARE(screen->programmes()->rows().at(1).progress, 55.0 / 85.0);

    // Built once: time passing does not move the rows.
    f.clock.set(QDateTime(today, QTime(12, 30)));
    QCOMPARE(rowsOf(screen->programmes()).looks, looks);
}

void TestSettingsScreens::guideOnClockChangeDays_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("hours");
    // In Berlin, 2024-03-31 has 23 hours and 2024-10-27 has 25.
    QTest::newRow("clocks forward") << QDate(2024, 3, 31) << 23;
    QTest::newRow("clocks back") << QDate(2024, 10, 27) << 25;
}

void TestSettingsScreens::guideOnClockChangeDays() {
    QFETCH(QDate, day);
    QFETCH(int, hours);
    const QDateTime midnight(day, QTime(0, 0));
    const QDateTime next(day.addDays(1), QTime(0, 0));
    // Confirms that the zone really gives the day this length before the guide is checked.
    QCOMPARE(midnight.secsTo(next), hours * 3600);
    // The programmes are placed by seconds back from the next midnight, so they fall at 23:00 and
    // 23:30 local time whatever the day's length. The one starting at midnight belongs to the next
    // day.
    Guide f(midnight.addSecs(900), programme(next.addSecs(-3600), next.addSecs(-1800), "Son Saat") +
                                       programme(next.addSecs(-1800), next, "Son Yarım Saat") +
                                       programme(next, next.addSecs(1800), "Yarın"));
    // At 23:10 "Son Saat" runs and "Son Yarım Saat" is still to come.
    f.clock.set(QDateTime(day, QTime(23, 10)));
    EpgGuideScreen* screen = f.open("c");
    const Rows rows = rowsOf(screen->programmes());
    QCOMPARE(rows.titles, (QStringList{"Son Saat", "Son Yarım Saat"}));
    QCOMPARE(rows.starts, (QStringList{"23:00", "23:30"}));
    QCOMPARE(rows.looks, (QList<int>{GuideRowModel::Current, GuideRowModel::Later}));
    // No logo was passed to open.
    QVERIFY(!screen->hasLogo());
}

void TestSettingsScreens::guideWithoutData() {
    const QDate today(2024, 3, 12);
    Guide f(QDateTime(today, QTime(12, 0)),
            programme(QDateTime(today, QTime(11, 0)), QDateTime(today, QTime(13, 0)), "Öğle"));
    // A channel the guide does not know, no channel id, and a guide that was reset.
    QVERIFY(f.open("unknown")->isEmpty());
    QVERIFY(f.open("")->isEmpty());
    QVERIFY(!f.open("c")->isEmpty());
    f.context->epg().reset();
    QVERIFY(f.open("c")->isEmpty());
    QCOMPARE(f.currentAs<EpgGuideScreen>()->currentRow(), -1);
}

// "Choose guide channel": the guide's channels, searched with the Turkish
// fold; the choice is stored for the profile and entry, wins over the id,
// survives a new load of the guide, and "automatic" removes it.
void TestSettingsScreens::guideChannelChosenByHand() {
    const QDateTime now(QDate(2024, 1, 5), QTime(12, 0));
    QByteArray other = programme(now.addSecs(-600), now.addSecs(600), "Dünya Bülteni");
    // The second programme is moved to channel "d", which is declared above with a display name
    // that has spaces around it.
    other.replace("channel=\"c\"", "channel=\"d\"");
    Guide f(now, "<channel id=\"d\"><display-name> Dünya Haber </display-name></channel>" +
                     programme(now.addSecs(-600), now.addSecs(600), "Öğle Haberleri") + other);
    // The profile is begun before the load, so a choice is stored under this profile.
    f.context->session().begin("http://lab/p.m3u");
    const QString address = f.server.url("/g.xml").toString();
    QCoro::waitFor(f.context->epg().loadEpg(address));
    const ChannelEntry entry{{ChannelEntry::Field::Name, "Kanal"},
                             {ChannelEntry::Field::TvgId, "c"},
                             {ChannelEntry::Field::Category, "Ulusal"}};
    f.context->routes().openEntryGuide(entry);
    auto* screen = f.currentAs<EpgGuideScreen>();
    QVERIFY(screen && screen->canChoose());
    QCOMPARE(rowsOf(screen->programmes()).titles, QStringList{"Öğle Haberleri"});

    screen->openChooser();
    QVERIFY(screen->choosing());
    QAbstractItemModelTester tester(screen->guideChannels(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The "automatic" row comes first, then "c" and "Dünya Haber".
    QCOMPARE(screen->guideChannels()->rowCount(), 3); // automatic, c, Dünya Haber
    screen->setChannelFilter("DUNYA");
    // "DUNYA" matches "Dünya Haber" through the Turkish fold; the "automatic" row stays at row 0
    // and "d" moves to row 1.
    QCOMPARE(screen->guideChannels()->rowCount(), 2);
    QCOMPARE(screen->guideChannels()->channelAt(1), QString("d"));
    screen->choose(1);
    QVERIFY(!screen->choosing());
    QCOMPARE(screen->tvgId(), QString("d"));
    QCOMPARE(rowsOf(screen->programmes()).titles, QStringList{"Dünya Bülteni"});
    // The match text names the chosen channel by its display name, without the spaces around it.
    QCOMPARE(screen->matchText(), f.context->t("epg_match_chosen").arg("Dünya Haber"));
    f.prefs().flush();
    bool stored = false;
    const QJsonObject file = fileOf(f.prefs());
    // Looks through every guide-match key for the stored JSON that maps "id:c" to "d".
    for (auto it = file.begin(); it != file.end(); ++it)
        stored = stored ||
                 (it.key().startsWith(keys::kEpgMatchesPrefix) && it->toString().contains("\"id:c\":\"d\""));
    QVERIFY(stored);

    // A new load keeps the choice.
    f.context->epg().reset();
    // The reload comes after a reset, so the choice must come from the stored matches, not from
    // the previous load.
    QCoro::waitFor(f.context->epg().loadEpg(address));
    QCOMPARE(f.context->epg().channelFor(entry), QString("d"));

    // Escape closes the chooser first, then "automatic" takes the choice away.
    screen->openChooser();
    // With the chooser open, going back closes only the chooser and leaves the screen current.
    screen->goBack();
    QVERIFY(!screen->choosing());
    QCOMPARE(f.currentAs<EpgGuideScreen>(), screen);
    screen->openChooser();
    // Row 0 is "automatic": the entry goes back to its own id, the match text is empty, and the
    // manual matches are removed.
    screen->choose(0);
    QCOMPARE(screen->tvgId(), QString("c"));
    QCOMPARE(screen->matchText(), QString());
    QVERIFY(f.context->epg().manualMatches().isEmpty());
}

// A channel that keeps an archive: the guide keeps its past days, its
// screen goes back as far as the archive reaches, and Enter on a programme
// the archive holds plays it from its start.
void TestSettingsScreens::guideOfAChannelWithAnArchive() {
    const QDateTime now(QDate(2024, 1, 5), QTime(12, 0));
    Guide f(now, {});
    ChannelEntry entry{{ChannelEntry::Field::Name, "Kanal"},
                       {ChannelEntry::Field::TvgId, "c"},
                       {ChannelEntry::Field::Url, "http://127.0.0.1:1/kanal.ts"},
                       {ChannelEntry::Field::Type, "Live"},
                       {ChannelEntry::Field::Category, "Ulusal"}};
    // A "shift" archive of two days.
    entry.setValue(QStringLiteral("catchup"), QStringLiteral("shift"));
    entry.setValue(QStringLiteral("catchupDays"), QStringLiteral("2"));
    f.server.setRoute(
        "/g.xml",
        HttpRoute::ok("<tv>" + programme(now.addDays(-1).addSecs(-3600), now.addDays(-1), "Dünkü Haberler") +
                          programme(now.addSecs(-7200), now.addSecs(-3600), "Sabah") +
                          programme(now.addSecs(-600), now.addSecs(600), "Öğle") +
                          programme(now.addSecs(600), now.addSecs(3600), "Dizi") + "</tv>",
                      "text/xml"));
    // The guide loaded at construction is reset, and the shift from this entry is set before the
    // new load, so the load already takes the archive into account.
    f.context->epg().reset();
    f.context->epg().setShift(guideShiftFor({entry}, {}, 0));
    QCoro::waitFor(f.context->epg().loadEpg(f.server.url("/g.xml").toString()));

    f.context->routes().openEntryGuide(entry);
    auto* screen = f.currentAs<EpgGuideScreen>();
    QVERIFY(screen);
    const auto archived = [screen] {
        QList<bool> out;
        for (const GuideRowModel::Row& row : screen->programmes()->rows())
            out << row.archived;
        return out;
    };
    QCOMPARE(rowsOf(screen->programmes()).titles, QStringList({"Sabah", "Öğle", "Dizi"}));
    // "Dizi" starts ten minutes after now, so it is not in the archive yet.
    QCOMPARE(archived(), QList<bool>({true, true, false})); // the running one from its start, not a later one
    QCOMPARE(screen->dayText(), f.context->t("today_schedule"));
    // Today is the last day the screen shows.
    QVERIFY(!screen->canGoOnADay());
    // Yesterday holds only "Dünkü Haberler", from 11:00 to 12:00.
    QVERIFY(screen->previousDay());
    QCOMPARE(rowsOf(screen->programmes()).titles, QStringList{"Dünkü Haberler"});
    QCOMPARE(archived(), QList<bool>{true});
    QVERIFY(screen->dayText() != f.context->t("today_schedule"));
    QVERIFY(screen->previousDay());  // two days back: still within the archive
    QVERIFY(!screen->previousDay()); // three: beyond it
    // One day forward from two days back is yesterday again, so row 0 is "Dünkü Haberler".
    QVERIFY(screen->nextDay());

    screen->activate(0);
    auto* player = f.currentAs<FullscreenPlayerScreen>();
    QVERIFY(player && player->isCatchup());
    QCOMPARE(player->title(), "Dünkü Haberler");
    // For a "shift" archive the channel address gets a utc parameter with the programme's start in
    // seconds since the epoch, here one day and one hour before now.
    QVERIFY(player->catchupUrl().startsWith(QStringLiteral("http://127.0.0.1:1/kanal.ts?utc=%1&")
                                                .arg(now.addDays(-1).addSecs(-3600).toSecsSinceEpoch())));

    // A channel without an archive: today only, Enter plays nothing.
    f.nav()->pop();
    f.nav()->pop();
    // Opened by id alone, without the entry, so the guide knows of no archive.
    auto* plain = f.open("c");
    QVERIFY(!plain->canGoBackADay());
    // Without an archive nothing plays, and the guide stays the current screen.
    plain->activate(0);
    QCOMPARE(f.currentAs<EpgGuideScreen>(), plain);
}

int main(int argc, char** argv) {
    // The zone is set before the application is made, and tzset makes the C library take it up.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QGuiApplication app(argc, argv);
    // In Berlin, noon on 2024-03-31 is after the clocks go forward, so the offset must be two
    // hours. Otherwise the day-length tests would check nothing, and the run stops with 1.
    if (QDateTime(QDate(2024, 3, 31), QTime(12, 0)).offsetFromUtc() != 2 * 3600) {
        std::fputs("tst_settings_screens: the zone Europe/Berlin is not in effect\n", stderr);
        return 1;
    }
    TestSettingsScreens test;
    // Records this source file's path for test data lookups, which QTEST_MAIN would otherwise do.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_screens.moc"
