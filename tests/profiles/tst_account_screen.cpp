// The account screen on a real preferences file: cards, switching with and
// without a PIN, the edit dialog, deletion after a question, and what each
// leaves in the file. Every other stored key and every other profile record
// must come through byte for byte.
#include "browse/dashboard_screen.h"
#include "platform/http.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/snapshot_file.h"
#include "profiles/account_screen.h"
#include "profiles/personalization.h"
#include "profiles/profile_edit.h"
#include "profiles/startup_decider.h"
#include "profiles/welcome_screen.h"
#include "session/profile_session.h"
#include "support/app_fixture.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/app_dialogs.h"
#include "ui/dialog_host.h"
#include "ui/navigator.h"
#include "ui/pin_prompt.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace korvala;

namespace {

// The PIN whose _hashPin digest is stored in profile B. Typing it passes the PIN prompt; any other
// four digits is a wrong PIN.
const QString kPin = "1234";
const QString kUrlA = "http://127.0.0.1:9/a/a.m3u";
// kUrlB carries user and password fields and is the card expected to report IsXtream; the full
// address is expected in the edit dialog but only scrambled in the file.
const QString kUrlB = "xtream://http://127.0.0.2:9:::user:::secret";
const QString kUrlC = "https://127.0.0.3:9/list.m3u";

// Uses the scrambler's profile-address encoding (_encodeUrl), not the stream-address encoding used
// for history records.
QString enc(const QString& url) {
    return test::defaultScrambler()._encodeUrl(url);
}

// The stored records as written by older versions and by hand: another key
// order, a number, a lower-case colour, a field this version does not know,
// and an element that is not an object at all.
QStringList seedElements() {
    // The four elements map to rows 0 to 3 of the card model. A has a numeric iconCode, a
    // lower-case colour and an unknown "note" field; B has a PIN digest; C is the default active
    // profile; "42" is not an object.
    return {
        R"({"url":")" + enc(kUrlA) + R"(","name":"A","iconCode":58163,"color":"ffc107","note":"keep"})",
        R"({"name":"B","url":")" + enc(kUrlB) + R"(","iconCode":"59403","color":"E53935","pin":")" +
            _hashPin(kPin) + R"("})",
        R"({"name":"C","url":")" + enc(kUrlC) + R"(","iconCode":"57388","color":"1E88E5"})",
        "42",
    };
}

// Builds the array text by joining the raw element strings, so the expected text matches stored
// bytes exactly, with no reserialising in between.
QString joined(const QStringList& elements) {
    return "[" + elements.join(',') + "]";
}

// The keys that belong to other parts of the program.
void seedOthers(Preferences& prefs) {
    // These keys must come through every account action unchanged; checkOthersUnchanged compares
    // them against a snapshot taken beforehand.
    prefs.setString(keys::kFavourites, R"([{"name":"K1","url":"http://k/1"}])");
    prefs.setString(keys::kWatchHistory, R"([{"name":"F","url":"enc://x"}])");
    prefs.setInt(QString(keys::kPositionPrefix) + "abc", 120);
    prefs.setString(keys::kLanguage, "tr");
    prefs.setString(keys::kEpgUrlOverride, "http://g.example/guide.xml");
    prefs.setBool(keys::kHardwareAccel, false);
    prefs.setBool(keys::kAutoPlay, true);
}

// A context with the settings hub and the account screen on top, and a
// scripted answer for each dialog.
struct Account : test::AppFixture {
    AccountScreen* screen = nullptr;
    // The answer hook types these one digit at a time and dismisses the prompt when there are
    // fewer than four.
    QString pinDigits;                 // typed into a PIN keypad; fewer than four: cancelled
    std::optional<bool> confirmAnswer; // the delete question; nothing: dismissed
    // By default the edit dialog is cancelled; tests replace this hook to drive the dialog
    // themselves.
    std::function<void(ProfileEditState*)> edit = [](ProfileEditState* s) { s->cancel(); };
    QStringList questions; // texts of the questions asked

    // C is active by default, which is row 2. An empty active string leaves the active key unset.
    // The flush makes the seeded values visible to file() before any action runs.
    explicit Account(const QString& active = kUrlC, const QString& profilesText = joined(seedElements())) {
        prefs().setString(keys::kProfiles, profilesText);
        if (!active.isEmpty())
            prefs().setString(keys::kActiveProfileUrl, enc(active));
        seedOthers(prefs());
        prefs().flush();
        // Scripted answers by dialog type: PIN prompt, confirmation question, and profile edit
        // dialog. Any other dialog gets no answer from this hook.
        answer = [this](DialogState* state) {
            if (auto* pin = qobject_cast<PinPrompt*>(state)) {
                for (const QChar c : pinDigits)
                    pin->addDigit(QString(c));
                if (pinDigits.size() < 4)
                    pin->dismiss();
            } else if (auto* question = qobject_cast<ConfirmState*>(state)) {
                questions << question->text();
                if (confirmAnswer)
                    question->answer(*confirmAnswer);
                else
                    question->dismiss();
            } else if (auto* sheet = qobject_cast<ProfileEditState*>(state)) {
                edit(sheet);
            }
        };
        // Settings is opened first and the account screen is pushed on top of it, so back from the
        // account screen returns to settings.
        context->routes().openSettings();
        context->routes().openAccount(Routes::Placement::Push);
        screen = currentAs<AccountScreen>();
    }
    // Reads the preferences file from disk rather than the in-memory values. If the file cannot be
    // opened, it returns an empty object.
    QJsonObject file() const {
        QFile f(prefs().filePath());
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    QString storedText() const { return file().value(keys::kProfiles).toString(); }
    QString storedActive() const {
        const QJsonValue v = file().value(keys::kActiveProfileUrl);
        if (v.isUndefined())
            return "<none>";
        // Stored scrambled, never in the clear.
        if (!v.toString().startsWith("enc://"))
            return "<not scrambled> " + v.toString();
        return test::defaultScrambler()._decodeUrl(v.toString());
    }
    // Waits up to 5000 ms for the screen to become idle.
    bool idle() const { return test::waitIdle(screen, 5000); }
    // The hosts currently allowed for the Profiles trust source, one per profile that has an
    // address.
    QStringList trusted() const {
        return context->http().allowedHosts(HttpClientFactory::TrustSource::Profiles);
    }
};

// Every key but the two of the profiles is as it was.
void checkOthersUnchanged(const QJsonObject& before, const QJsonObject& after) {
    // The two profile keys are dropped from both key lists; the remaining key lists must match,
    // and so must each value.
    QStringList keysBefore = before.keys(), keysAfter = after.keys();
    for (const char* k : {keys::kProfiles, keys::kActiveProfileUrl}) {
        keysBefore.removeAll(k);
        keysAfter.removeAll(k);
    }
    QCOMPARE(keysAfter, keysBefore);
    for (const QString& k : keysBefore)
        QVERIFY2(before.value(k) == after.value(k), qPrintable(k));
}

} // namespace

class TestAccountScreen : public QObject {
    Q_OBJECT
private slots:
    void cardsShowTheStoredProfiles();
    void unreadableListIsSaidAndKept_data();
    void unreadableListIsSaidAndKept();
    void select_data();
    void select();
    void edit_data();
    void edit();
    void editDialogRules();
    void remove_data();
    void remove();
    void backRule();
};

void TestAccountScreen::cardsShowTheStoredProfiles() {
    Account f;
    QVERIFY(f.screen);
    // The tester checks the card model for consistency for as long as it exists, and reports
    // problems as test failures.
    QAbstractItemModelTester tester(f.screen->cards(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const ProfileCardModel* cards = f.screen->cards();
    // Four cards: the element that is not an object still gets a row.
    QCOMPARE(cards->rowCount(), 4);
    const auto role = [cards](int row, int role) { return cards->data(cards->index(row), role); };
    QCOMPARE(role(0, ProfileCardModel::NameRole).toString(), "A");
    // The stored lower-case "ffc107" reads as the colour #FFC107.
    QCOMPARE(role(0, ProfileCardModel::ColorRole).value<QColor>(), QColor("#FFC107"));
    QCOMPARE(role(1, ProfileCardModel::HasPinRole).toBool(), true);
    QCOMPARE(role(1, ProfileCardModel::IsXtreamRole).toBool(), true);
    QCOMPARE(role(0, ProfileCardModel::IsXtreamRole).toBool(), false);
    QCOMPARE(role(2, ProfileCardModel::IsActiveRole).toBool(), true);
    QCOMPARE(role(0, ProfileCardModel::IsActiveRole).toBool(), false);
    // The element that is not an object is a card without name or address.
    QCOMPARE(role(3, ProfileCardModel::NameRole).toString(), "");
    // profiles() gives the unscrambled address of each record.
    QCOMPARE(f.screen->profiles().at(1).url, kUrlB);
    // One trusted host for each of the three profiles that have an address; the fourth row
    // contributes none.
    QCOMPARE(f.trusted(), (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));

    // Selecting the record without an address opens nothing and says so.
    f.screen->selectProfile(3);
    QVERIFY(f.idle());
    QCOMPARE(f.snacks, QStringList{f.context->t("invalid_m3u_url")});
    QCOMPARE(f.currentAs<AccountScreen>(), f.screen);
}

void TestAccountScreen::unreadableListIsSaidAndKept_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<int>("cards");
    // Text that does not parse, and a JSON object, both count as unreadable and give no cards; a
    // list holding a record without url is readable and gives one card.
    QTest::newRow("not JSON") << "[{\"name\":" << true << 0;
    QTest::newRow("an object, not a list") << R"({"name":"A"})" << true << 0;
    QTest::newRow("a record without url") << R"([{"name":"Nameless"}])" << false << 1;
}

void TestAccountScreen::unreadableListIsSaidAndKept() {
    QFETCH(QString, text);
    QFETCH(bool, unreadable);
    QFETCH(int, cards);
    // No active profile is set, so only the list text decides what the screen shows.
    Account f(QString(), text);
    QCOMPARE(f.screen->listUnreadable(), unreadable);
    QCOMPARE(f.screen->cards()->rowCount(), cards);
    QCOMPARE(f.screen->isEmpty(), cards == 0);
    // Nothing was rewritten; an unreadable text also has a copy beside the preferences.
    QCOMPARE(f.storedText(), text);
    // An unreadable list leaves exactly one copy named "iptv_profiles.unreadable-*" in the data
    // folder; a readable one leaves none.
    QCOMPARE(QDir(f.dir.path()).entryList({"iptv_profiles.unreadable-*"}).size(), unreadable ? 1 : 0);
    if (cards == 0)
        return;
    // The record without an address can be given one.
    f.edit = [](ProfileEditState* s) {
        QVERIFY(!s->canSave());
        s->setUrlText(" http://127.0.0.1:9/n.m3u ");
        s->save();
    };
    f.screen->editProfile(0);
    QVERIFY(f.idle());
    QCOMPARE(f.storedProfiles().at(0).url, "http://127.0.0.1:9/n.m3u");
}

void TestAccountScreen::select_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("wrongPin");
    QTest::newRow("no PIN") << 0 << "" << true << false;
    QTest::newRow("right PIN") << 1 << kPin << true << false;
    QTest::newRow("wrong PIN") << 1 << "9999" << false << true;
    // Two digits are fewer than four, so the answer hook dismisses the prompt; this counts as
    // cancelled, not as a wrong PIN.
    QTest::newRow("PIN cancelled") << 1 << "12" << false << false;
    QTest::newRow("the active profile again") << 2 << "" << true << false;
}

void TestAccountScreen::select() {
    QFETCH(int, index);
    QFETCH(QString, digits);
    QFETCH(bool, opens);
    QFETCH(bool, wrongPin);
    Account f;
    f.pinDigits = digits;
    const QJsonObject before = f.file();
    const QString url = f.screen->profiles().at(index).url;
    f.screen->selectProfile(index);
    if (opens) {
        // The dashboard opens asynchronously, so the test polls until it is on top.
        QTRY_VERIFY(f.currentAs<DashboardScreen>());
        QCOMPARE(f.currentAs<DashboardScreen>()->profileUrl(), url);
        // Opening a profile resets the stack to the dashboard alone.
        QCOMPARE(f.nav()->depth(), 1); // no way back to the account screen
        QCOMPARE(f.storedActive(), url);
    } else {
        QVERIFY(f.idle());
        QCOMPARE(f.currentAs<AccountScreen>(), f.screen);
        QCOMPARE(f.storedActive(), kUrlC);
    }
    QCOMPARE(f.snacks, wrongPin ? QStringList{f.context->t("pin_wrong")} : QStringList{});
    // Selecting a profile never rewrites the list, not even the numeric iconCode or the lower-case
    // colour of record A.
    QCOMPARE(f.storedText(), joined(seedElements()));
    checkOthersUnchanged(before, f.file());
}

void TestAccountScreen::edit_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("change"); // what the dialog does: "cancel", "rename", "address", "look"
    QTest::addColumn<bool>("dialogShown");
    QTest::addColumn<QString>("record"); // the stored text of the record afterwards; empty: unchanged
    QTest::addColumn<bool>("opensDashboard");
    const QString digest = _hashPin(kPin);
    // Renaming rewrites only that record, in the form the writer uses: name first, iconCode as a
    // string, colour in upper case. A's unknown "note" field is not written back.
    QTest::newRow("inactive, renamed")
        << 0 << ""
        << "rename" << true
        << R"({"name":"Salon","url":")" + enc(kUrlA) + R"(","iconCode":"58163","color":"FFC107"})" << false;
    // Renaming B leaves its PIN digest as it was.
    QTest::newRow("inactive with PIN, PIN untouched")
        << 1 << kPin << "rename" << true
        << R"({"name":"Salon","url":")" + enc(kUrlB) + R"(","iconCode":"59403","color":"E53935","pin":")" +
               digest + R"("})"
        << false;
    // The personalisation dialog picks icon 4 and colour 2 and removes the PIN. The test expects
    // the colour "43A047" and no pin field.
    QTest::newRow("inactive with PIN, new look, PIN removed")
        << 1 << kPin << "look" << true
        << R"({"name":"B","url":")" + enc(kUrlB) + R"(","iconCode":")" +
               QString::number(kProfileIcons[4].codePoint) + R"(","color":"43A047"})"
        << false;
    // Changing the address of the active profile opens the dashboard on the new address.
    QTest::newRow("active, new address") << 2 << ""
                                         << "address" << true
                                         << R"({"name":"C","url":")" + enc("http://127.0.0.1:9/new.m3u") +
                                                R"(","iconCode":"57388","color":"1E88E5"})"
                                         << true;
    QTest::newRow("cancelled") << 0 << ""
                               << "cancel" << true << "" << false;
    // A wrong or cancelled PIN means the dialog is never shown and the list stays unchanged.
    QTest::newRow("wrong PIN: no dialog") << 1 << "0000"
                                          << "rename" << false << "" << false;
    QTest::newRow("PIN cancelled: no dialog") << 1 << ""
                                              << "rename" << false << "" << false;
}

void TestAccountScreen::edit() {
    QFETCH(int, index);
    QFETCH(QString, digits);
    QFETCH(QString, change);
    QFETCH(bool, dialogShown);
    QFETCH(QString, record);
    QFETCH(bool, opensDashboard);
    Account f;
    f.pinDigits = digits;
    bool shown = false;
    f.edit = [&](ProfileEditState* s) {
        shown = true;
        // The dialog shows the whole unscrambled address, including any password fields.
        QCOMPARE(s->urlText(), f.screen->profiles().at(index).url); // the whole address, password included
        if (change == "cancel") {
            s->cancel();
            return;
        }
        if (change == "rename")
            s->setNameText("  Salon ");
        if (change == "address")
            s->setUrlText("http://127.0.0.1:9/new.m3u");
        s->save();
    };
    // For "look" the answer hook is wrapped. The edit dialog opens the personalisation dialog and
    // saves once its look changes; every other dialog, such as the PIN prompt, goes to the
    // previous hook.
    if (change == "look") {
        // The personalisation dialog: another icon and colour, and no PIN.
        const auto previous = f.answer;
        f.answer = [&shown, previous](DialogState* state) {
            if (auto* sheet = qobject_cast<PersonalizationState*>(state)) {
                sheet->selectIcon(4);
                sheet->selectColor(2);
                sheet->removePin();
                sheet->save();
                return;
            }
            if (auto* edit = qobject_cast<ProfileEditState*>(state)) {
                shown = true;
                // The connection is made before personalize() so that the save fired by
                // lookChanged is not missed.
                QObject::connect(edit, &ProfileEditState::lookChanged, edit, [edit] { edit->save(); });
                edit->personalize();
                return;
            }
            previous(state);
        };
    }
    const QJsonObject before = f.file();
    const QString oldUrl = f.screen->profiles().at(index).url;
    f.screen->editProfile(index);
    if (opensDashboard)
        QTRY_VERIFY(f.currentAs<DashboardScreen>());
    else
        QVERIFY(f.idle());
    QCOMPARE(shown, dialogShown);

    // Only the edited element is replaced; every other element, including "42", must come through
    // unchanged.
    QStringList expected = seedElements();
    if (!record.isEmpty())
        expected[index] = record;
    QCOMPARE(f.storedText(), joined(expected));
    if (opensDashboard) {
        QCOMPARE(f.currentAs<DashboardScreen>()->profileUrl(), "http://127.0.0.1:9/new.m3u");
        QCOMPARE(f.nav()->depth(), 1);
        QCOMPARE(f.storedActive(), "http://127.0.0.1:9/new.m3u");
        // After the active profile's address changes, the old address's host is no longer trusted.
        QVERIFY(!f.trusted().contains("127.0.0.3"));
    } else {
        QCOMPARE(f.currentAs<AccountScreen>(), f.screen);
        QCOMPARE(f.storedActive(), kUrlC);
        // After editing an inactive profile, or after no edit at all, the old host stays trusted.
        QVERIFY(f.trusted().contains(profileHost(oldUrl)));
    }
    if (digits == "0000")
        QCOMPARE(f.snacks, QStringList{f.context->t("pin_wrong")});
    checkOthersUnchanged(before, f.file());
}

void TestAccountScreen::editDialogRules() {
    Account f;
    // A blank name or address keeps save off; the dialog stays open.
    const QString longName(2000, QChar(u'ş'));
    f.edit = [&](ProfileEditState* s) {
        QVERIFY(s->canSave());
        s->setNameText("   ");
        QVERIFY(!s->canSave());
        // Saving while save is off does nothing, and the dialog stays open.
        s->save();
        QVERIFY(!s->isFinished());
        s->setNameText("N");
        s->setUrlText(" ");
        QVERIFY(!s->canSave());
        s->setUrlText(kUrlA);
        s->setNameText(longName);
        QVERIFY(s->canSave());
        s->save();
    };
    f.screen->editProfile(0);
    QVERIFY(f.idle());
    // A very long name is stored whole and read back whole.
    QCOMPARE(f.storedProfiles().at(0).name, longName);
    QCOMPARE(f.screen->cards()->data(f.screen->cards()->index(0), ProfileCardModel::NameRole).toString(),
             longName);
}

void TestAccountScreen::remove_data() {
    QTest::addColumn<QString>("profilesText");
    QTest::addColumn<QString>("active");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("storedActive"); // afterwards; "<none>" when removed
    QTest::addColumn<QString>("screenAfter");
    const QString all = joined(seedElements());
    // Answering no or dismissing the question deletes nothing and leaves the active profile as it
    // was.
    QTest::newRow("question answered no")
        << all << kUrlC << 0 << "" << std::optional<bool>(false) << false << kUrlC << "AccountScreen";
    QTest::newRow("question dismissed")
        << all << kUrlC << 0 << "" << std::optional<bool>() << false << kUrlC << "AccountScreen";
    QTest::newRow("inactive") << all << kUrlC << 0 << "" << std::optional<bool>(true) << true << kUrlC
                              << "AccountScreen";
    QTest::newRow("with PIN, right PIN")
        << all << kUrlC << 1 << kPin << std::optional<bool>(true) << true << kUrlC << "AccountScreen";
    QTest::newRow("with PIN, wrong PIN")
        << all << kUrlC << 1 << "1111" << std::optional<bool>(true) << false << kUrlC << "AccountScreen";
    QTest::newRow("active, others remain")
        << all << kUrlC << 2 << "" << std::optional<bool>(true) << true << "<none>"
        << "AccountScreen";
    // Only A exists and it is active; once it is deleted the welcome screen takes over.
    QTest::newRow("the last one") << joined({seedElements().at(0)}) << kUrlA << 0 << ""
                                  << std::optional<bool>(true) << true << "<none>"
                                  << "WelcomeScreen";
}

void TestAccountScreen::remove() {
    QFETCH(QString, profilesText);
    QFETCH(QString, active);
    QFETCH(int, index);
    QFETCH(QString, digits);
    QFETCH(std::optional<bool>, answer);
    QFETCH(bool, deleted);
    QFETCH(QString, storedActive);
    QFETCH(QString, screenAfter);
    Account f(active, profilesText);
    f.pinDigits = digits;
    f.confirmAnswer = answer;
    const QJsonObject before = f.file();
    const ProfileRecord target = f.screen->profiles().at(index);
    const int count = int(f.screen->profiles().size());
    // The kept catalogue and guide of the profile go with it.
    const QString folder = f.context->session().snapshotFolder();
    QVERIFY(QDir().mkpath(folder));
    const QStringList kept{snapshotPath(folder, target.url, SnapshotKind::Catalogue),
                           snapshotPath(folder, target.url, SnapshotKind::Guide)};
    for (const QString& path : kept) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    f.screen->deleteProfile(index);
    // Only the rows that stay on this screen can wait for idle; the others poll until the screen
    // changes.
    if (screenAfter == "AccountScreen")
        QVERIFY(f.idle());
    QTRY_COMPARE(f.currentName(), screenAfter);

    // The question names the profile; a wrong PIN asks nothing.
    const bool asked = digits.isEmpty() || digits == kPin;
    QCOMPARE(f.questions,
             asked ? QStringList{f.context->t("delete_profile_confirm").arg(target.name)} : QStringList{});
    // Starts from the seeded elements, either all four or A alone, and removes the target when a
    // deletion is expected.
    QStringList expected =
        profilesText == joined(seedElements()) ? seedElements() : QStringList{seedElements().at(0)};
    if (deleted)
        expected.removeAt(index);
    QCOMPARE(f.storedText(), joined(expected));
    QCOMPARE(f.storedActive(), storedActive);
    // The snapshot files exist afterwards exactly when the profile was not deleted.
    for (const QString& path : kept)
        QCOMPARE(QFile::exists(path), !deleted);
    checkOthersUnchanged(before, f.file());
    // A deleted profile's host is trusted no more; the others' still are.
    QCOMPARE(f.trusted().contains(profileHost(target.url)), !deleted);

    if (screenAfter != "AccountScreen")
        return;
    // Card rows are checked only when the account screen is still shown.
    QCOMPARE(f.screen->cards()->rowCount(), deleted ? count - 1 : count);
    if (storedActive == "<none>") {
        // No card is active any more, and back does not lead to the deleted
        // profile's screens but to the start-up decider alone.
        for (int row = 0; row < f.screen->cards()->rowCount(); ++row)
            QVERIFY(!f.screen->cards()
                         ->data(f.screen->cards()->index(row), ProfileCardModel::IsActiveRole)
                         .toBool());
        // With no active profile left, back resets the stack to a single screen: either the
        // start-up decider, or a dashboard for A, the first profile left.
        f.screen->goBack();
        QCOMPARE(f.nav()->depth(), 1);
        QVERIFY(f.currentName() == "StartupDecider" || f.currentName() == "DashboardScreen");
        if (f.currentAs<DashboardScreen>())
            QCOMPARE(f.currentAs<DashboardScreen>()->profileUrl(), kUrlA); // the first profile left
    }
}

void TestAccountScreen::backRule() {
    // Above another screen: back returns to it.
    Account above;
    // Pushed above settings, back simply returns to settings.
    above.screen->goBack();
    QCOMPARE(above.currentName(), "SettingsScreen");
    // In a dashboard's place: back asks before leaving, and no leaves nothing.
    Account alone;
    // Reset replaces the stack, so the account screen stands where a dashboard would.
    alone.context->routes().openAccount(Routes::Placement::Reset);
    AccountScreen* screen = alone.currentAs<AccountScreen>();
    alone.confirmAnswer = false;
    screen->goBack();
    QVERIFY(test::waitIdle(screen));
    // Back asks one confirmation, and answering no keeps the account screen.
    QCOMPARE(alone.shown, QStringList{"ConfirmDialog.qml"});
    QCOMPARE(alone.currentAs<AccountScreen>(), screen);
    // The add button opens the editor on top.
    screen->addProfile();
    QCOMPARE(alone.currentName(), "WelcomeScreen");
    QVERIFY(!alone.currentAs<WelcomeScreen>()->editing());
    QCOMPARE(alone.nav()->depth(), 2);
}

// Unlike the watch-history test, this needs a full application object, since the screens are
// opened through the app context and its dialogs.
QTEST_MAIN(TestAccountScreen)
#include "tst_account_screen.moc"
