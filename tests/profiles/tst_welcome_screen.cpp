/*
 * Tests the profile editor, WelcomeScreen, through an Editor fixture that pushes a fresh screen
 * and answers each dialog by its type through replaceable callbacks. Tests set the field texts
 * with the screen's setters, call saveAndContinue, wait for the screen's work with idle(), and
 * then check the stored list, the snacks, the dialogs shown, the trusted HTTP hosts and whether a
 * dashboard became current. They cover validation of M3U and Xtream input, adding versus replacing
 * in place, keeping or removing a PIN, refusing duplicate addresses, failing saves and file picks,
 * back navigation, the personalisation grids, playing a single stream and text entry on a
 * television.
 */
#include "browse/dashboard_screen.h"
#include "platform/http.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "profiles/personalization.h"
#include "profiles/profile_store.h"
#include "profiles/welcome_screen.h"
#include "support/app_fixture.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/file_pick.h"
#include "ui/navigator.h"
#include "ui/pin_prompt.h"
#include "ui/tv_input.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace korvala;

namespace {

// A context with the editor open, and a scripted answer for each dialog.
struct Editor : test::AppFixture {
    // The editor under test, pushed onto the navigator in the constructor.
    WelcomeScreen* screen = nullptr;
    // How the personalisation dialog answers: change the state, then save or cancel.
    std::function<void(PersonalizationState*)> personalize = [](PersonalizationState* s) { s->save(); };
    // By default the single-stream sheet gets no value and is dismissed.
    std::function<std::optional<QString>()> singleStream = [] { return std::nullopt; };
    std::function<std::optional<QString>(TextEntryState*)> tvInput = [](TextEntryState*) {
        return std::nullopt;
    };
    // Digits typed into any PIN keypad. With fewer than four digits the keypad is then dismissed,
    // so "123" amounts to a cancel; four digits let the keypad complete on its own.
    QString pinDigits;

    static AppOptions withTv(bool tv) {
        AppOptions options;
        options.tvMode = tv;
        return options;
    }

    explicit Editor(const QList<ProfileRecord>& stored = {}, const QString& editUrl = {}, bool tv = false)
        : test::AppFixture(withTv(tv), stored) {
        // Dispatches on the dialog's type through qobject_cast. Dialogs of any other type get no
        // answer here, so tests that expect them replace answer.
        answer = [this](DialogState* state) {
            if (auto* sheet = qobject_cast<PersonalizationState*>(state)) {
                personalize(sheet);
            } else if (auto* pin = qobject_cast<PinPrompt*>(state)) {
                for (const QChar c : pinDigits)
                    pin->addDigit(QString(c));
                if (pinDigits.size() < 4)
                    pin->dismiss();
            } else if (auto* text = qobject_cast<TextEntryState*>(state)) {
                // A text entry whose view ends in SingleStreamSheet.qml goes to singleStream, and
                // any other goes to tvInput. A value accepts the entry and nullopt dismisses it.
                const auto value =
                    text->view().endsWith("SingleStreamSheet.qml") ? singleStream() : tvInput(text);
                if (value)
                    text->accept(*value);
                else
                    text->dismiss();
            }
        };
        // An empty editUrl opens the editor for a new profile; any other value edits the profile
        // with that address.
        screen = new WelcomeScreen(context.get(), editUrl);
        context->navigator()->push(screen);
    }
    QList<ProfileRecord> stored() const { return storedProfiles(); }
    DashboardScreen* dashboard() const { return context->navigator()->currentAs<DashboardScreen>(); }
    bool idle() const { return test::waitIdle(screen); }
};

// Every record gets the same icon code. The colour and PIN are stored as given, so callers pass a
// digest and not digits.
ProfileRecord record(const QString& name, const QString& url, const QString& color = {},
                     const QString& pin = {}) {
    return ProfileRecord{name, url, QString::number(0xe02c), color, pin, {}};
}

} // namespace

class TestWelcomeScreen : public QObject {
    Q_OBJECT
private slots:
    void validation_data();
    void validation();
    void newProfileIsSavedAfterPersonalisation_data();
    void newProfileIsSavedAfterPersonalisation();
    void editingKeepsOrRemovesThePin();
    void editingAProfileThatIsGone();
    void editingPrefillsXtreamFields();
    void pinChangeNeedsFourDigits();
    void failedSaveStaysWithAMessage();
    void anAddressAnotherProfileHasIsRefused();
    void failingFilePicker_data();
    void failingFilePicker();
    void editingTrustsTheStoredHosts();
    void backFollowsWhereTheEditorCameFrom();
    void personalisationGridsMarkTheChoice_data();
    void personalisationGridsMarkTheChoice();
    void singleStream_data();
    void singleStream();
    void pickedFileBecomesAFileAddress();
    void enterMovesThroughTheFields();
    void televisionInput_data();
    void televisionInput();
};

// Two profiles of one address would both count as the active one: a new
// profile, or an edit, with another profile's address is refused; editing a
// profile and keeping its own address is fine.
void TestWelcomeScreen::anAddressAnotherProfileHasIsRefused() {
    // The first block shows that the typed address is trimmed before it is compared. The second
    // shows that an edit taking Ev's address is refused and İş keeps its own. The third renames İş
    // while keeping its address and succeeds.
    const QList<ProfileRecord> stored = {record("Ev", "http://127.0.0.1:9/ev.m3u"),
                                         record("İş", "http://127.0.0.1:9/is.m3u")};
    {
        Editor e(stored);
        e.screen->setNameText("Yine Ev");
        e.screen->setLinkText(" http://127.0.0.1:9/ev.m3u ");
        e.screen->saveAndContinue();
        QVERIFY(e.idle());
        QCOMPARE(e.snacks, QStringList({"Bu adres başka bir profilde kayıtlı."}));
        QCOMPARE(e.stored().size(), 2);
        QVERIFY(!e.dashboard());
    }
    {
        Editor e(stored, "http://127.0.0.1:9/is.m3u");
        e.screen->setLinkText("http://127.0.0.1:9/ev.m3u");
        e.screen->saveAndContinue();
        QVERIFY(e.idle());
        QCOMPARE(e.snacks, QStringList({"Bu adres başka bir profilde kayıtlı."}));
        QCOMPARE(e.stored().at(1).url, "http://127.0.0.1:9/is.m3u");
    }
    {
        Editor e(stored, "http://127.0.0.1:9/is.m3u");
        e.screen->setNameText("İş Yeri");
        e.screen->saveAndContinue();
        QVERIFY(e.idle());
        QVERIFY(e.snacks.isEmpty());
        QTRY_VERIFY(e.dashboard());
        QCOMPARE(e.stored().at(1).name, "İş Yeri");
    }
}

void TestWelcomeScreen::validation_data() {
    QTest::addColumn<bool>("xtream");
    QTest::addColumn<QStringList>("texts"); // name, link, server, user, password
    QTest::addColumn<QString>("message");   // empty: nothing shown
    QTest::addColumn<QString>("source");    // empty: nothing saved
    QTest::newRow("no name") << false << QStringList{"  ", "http://127.0.0.1:9/a/l.m3u", "", "", ""}
                             << "Lütfen bir profil adı girin."
                             << "";
    QTest::newRow("empty link") << false << QStringList{"Ev", "  ", "", "", ""} << ""
                                << "";
    QTest::newRow("ftp link") << false << QStringList{"Ev", "ftp://a.example/l.m3u", "", "", ""}
                              << "Geçersiz M3U URL"
                              << "";
    QTest::newRow("link without scheme")
        << false << QStringList{"Ev", "a.example/l.m3u", "", "", ""} << "Geçersiz M3U URL"
        << "";
    QTest::newRow("file link") << false << QStringList{"Ev", "file:///home/u/l.m3u", "", "", ""} << ""
                               << "file:///home/u/l.m3u";
    QTest::newRow("capital scheme") << false << QStringList{"Ev", " HTTPS://127.0.0.1:9/A/l.m3u ", "", "", ""}
                                    << ""
                                    << "HTTPS://127.0.0.1:9/A/l.m3u";
    QTest::newRow("xtream, missing password")
        << true << QStringList{"X", "", "http://127.0.0.1:9/s", "u", " "} << ""
        << "";
    QTest::newRow("xtream, host and port only")
        << true << QStringList{"X", "", "s.example:8080", "u", "p"} << "Geçersiz sunucu URL"
        << "";
    QTest::newRow("xtream, trailing slashes")
        << true << QStringList{"X", "", " http://127.0.0.1:9/s/// ", " u ", " p "} << ""
        << "xtream://http://127.0.0.1:9/s:::u:::p";
    // ":::" separates the parts of the stored address: a password holding
    // it would be cut there when the profile loads.
    QTest::newRow("xtream, separator in the password")
        << true << QStringList{"X", "", "http://127.0.0.1:9/s", "u", "p:::q"}
        << "Kullanıcı adı ve şifre \":::\" içeremez."
        << "";
    QTest::newRow("xtream, separator in the user name")
        << true << QStringList{"X", "", "http://127.0.0.1:9/s", "a:::b", "p"}
        << "Kullanıcı adı ve şifre \":::\" içeremez."
        << "";
    // Links as providers hand them out: a browser takes them, and so do we.
    QTest::newRow("link with | and a blank")
        << false << QStringList{"L", "http://127.0.0.1:9/get.php?type=m3u_plus|User-Agent=x y", "", "", ""}
        << ""
        << "http://127.0.0.1:9/get.php?type=m3u_plus|User-Agent=x y";
    QTest::newRow("link with braces, caret, quote and a lone %")
        << false << QStringList{"L", "http://127.0.0.1:9/{a}^\"b\"/50%.m3u", "", "", ""} << ""
        << "http://127.0.0.1:9/{a}^\"b\"/50%.m3u";
}

void TestWelcomeScreen::validation() {
    QFETCH(bool, xtream);
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(QString, source);
    Editor e;
    e.screen->setXtreamMode(xtream);
    e.screen->setNameText(texts[0]);
    e.screen->setLinkText(texts[1]);
    e.screen->setServerText(texts[2]);
    e.screen->setUserText(texts[3]);
    e.screen->setPasswordText(texts[4]);
    e.screen->saveAndContinue();
    QVERIFY(e.idle());
    if (source.isEmpty()) {
        QVERIFY(e.stored().isEmpty());
        QVERIFY(e.shown.isEmpty());
        // Only the message's length of the joined snacks is compared, so a longer snack that
        // starts with the message also passes; the next line requires snacks exactly when a
        // message is expected.
        QCOMPARE(e.snacks.join("|").left(message.size()), message);
        QCOMPARE(e.snacks.isEmpty(), message.isEmpty());
        return;
    }
    QTRY_VERIFY(e.dashboard());
    QCOMPARE(e.dashboard()->profileUrl(), source); // the dashboard gets the plain address
    QCOMPARE(e.stored().size(), 1);
    QCOMPARE(e.stored().first().url, source);
    // The raw preference text holds no host, so the list is stored scrambled; reading it back
    // through ProfileStore with the default scrambler gives the plain address.
    QVERIFY(!e.context->preferences().stringOr(keys::kProfiles).contains("127.0.0.1")); // scrambled on disk
    QCOMPARE(ProfileStore(e.context->preferences(), test::defaultScrambler()).activeUrl(), source);
}

void TestWelcomeScreen::newProfileIsSavedAfterPersonalisation_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("iconCode");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("withPin");
    QTest::newRow("cancelled: the current choice") << true << "58163"
                                                   << "FFC107" << false;
    QTest::newRow("saved: icon, colour and PIN") << false << "59944"
                                                 << "1E88E5" << true;
}

// The sheet opens on icon 0 and picks icon 4, colour 3 and a PIN typed as 2468. Cancelling keeps
// the current choice ("58163", "FFC107", no PIN), while saving stores "59944", "1E88E5" and the
// PIN's hash.
void TestWelcomeScreen::newProfileIsSavedAfterPersonalisation() {
    QFETCH(bool, cancel);
    Editor e({record("Old", "http://127.0.0.1:9/old/a.m3u")});
    e.pinDigits = "2468";
    e.personalize = [&](PersonalizationState* s) {
        QCOMPARE(s->iconIndex(), 0); // pre-set with the current choice
        s->selectIcon(4);
        s->selectColor(3);
        s->changePin(); // the keypad closes 150 ms after the fourth digit
        // 400 ms is past the keypad's 150 ms pause, so the PIN is set before the sheet is saved or
        // cancelled.
        QTimer::singleShot(400, s, [s, cancel] {
            QVERIFY(s->hasPin());
            cancel ? s->cancel() : s->save();
        });
    };
    // The name is saved trimmed, as "Yeni".
    e.screen->setNameText(" Yeni ");
    e.screen->setLinkText("https://localhost:9/new/get.php");
    e.screen->saveAndContinue();
    QTRY_VERIFY(e.dashboard());
    QCOMPARE(e.shown.first(), "PersonalizationSheet.qml");
    const QList<ProfileRecord> stored = e.stored();
    QCOMPARE(stored.size(), 2); // appended
    const ProfileRecord& p = stored.last();
    QCOMPARE(p.name, "Yeni");
    QTEST(p.iconCode, "iconCode");
    QTEST(p.color, "color");
    QFETCH(bool, withPin);
    QCOMPARE(p.pin, withPin ? _hashPin("2468") : QString());
    QVERIFY(e.context->http().allowedHosts().contains("localhost")); // trusted after saving
}

// The loop runs once keeping the PIN and once removing it. "ABCDEF" is not in the colour table, so
// the index falls back to 0 and the save writes "FFC107". After a removal the raw text has no pin
// key at all.
void TestWelcomeScreen::editingKeepsOrRemovesThePin() {
    const QString digest = _hashPin("1357");
    for (bool remove : {false, true}) {
        Editor e({record("A", "http://127.0.0.1:9/a/1.m3u"),
                  record("B", "http://127.0.0.1:9/b/2.m3u", "ABCDEF", digest)},
                 "http://127.0.0.1:9/b/2.m3u");
        QVERIFY(e.screen->editing());
        QCOMPARE(e.screen->nameText(), "B");
        QCOMPARE(e.screen->colorIndex(), 0); // a colour outside the table falls back to amber
        QVERIFY(e.screen->hasPin());
        if (remove) {
            e.personalize = [](PersonalizationState* s) {
                s->removePin();
                s->save();
            };
            e.screen->personalize();
        }
        e.screen->setLinkText("http://127.0.0.1:9/b/3.m3u");
        e.screen->saveAndContinue();
        QTRY_VERIFY(e.dashboard());
        QCOMPARE(e.shown.count("PersonalizationSheet.qml"), remove ? 1 : 0); // not asked again when editing
        const QList<ProfileRecord> stored = e.stored();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[1].url, "http://127.0.0.1:9/b/3.m3u"); // replaced in place
        QCOMPARE(stored[1].color, "FFC107");
        QCOMPARE(stored[1].pin, remove ? QString() : digest);
        const QString storedText = e.context->preferences().stringOr(keys::kProfiles);
        if (remove)
            QVERIFY(!storedText.contains("\"pin\""));
        else
            QVERIFY(storedText.contains("\"pin\":\"" + digest + "\""));
    }
}

// An address that matches no stored profile is put into the link field, and saving appends a new
// record.
void TestWelcomeScreen::editingAProfileThatIsGone() {
    Editor e({record("A", "http://127.0.0.1:9/a/1.m3u")}, "http://127.0.0.1:9/gone/x.m3u");
    QCOMPARE(e.screen->linkText(), "http://127.0.0.1:9/gone/x.m3u");
    e.screen->setNameText("Back");
    e.screen->saveAndContinue();
    QTRY_VERIFY(e.dashboard());
    QCOMPARE(e.stored().size(), 2);
    QCOMPARE(e.stored().last().name, "Back");
}

// The stored Xtream address is split at ":::" into server, user and password, and the link field
// stays empty.
void TestWelcomeScreen::editingPrefillsXtreamFields() {
    Editor e({record("X", "xtream://http://127.0.0.1:9/s:::ali:::gizli")},
             "xtream://http://127.0.0.1:9/s:::ali:::gizli");
    QVERIFY(e.screen->xtreamMode());
    QCOMPARE(e.screen->serverText(), "http://127.0.0.1:9/s");
    QCOMPARE(e.screen->userText(), "ali");
    QCOMPARE(e.screen->passwordText(), "gizli");
    QCOMPARE(e.screen->linkText(), "");
    e.screen->setXtreamMode(false); // switching tabs keeps every text
    e.screen->setXtreamMode(true);
    QCOMPARE(e.screen->userText(), "ali");
}

// The state is driven directly on the fixture's context, with no editor involved. Three digits
// dismiss the keypad and leave no PIN. Four digits complete the keypad after its pause, which is
// why QTRY is used. The state keeps the plain digits, with pinIsDigest false.
void TestWelcomeScreen::pinChangeNeedsFourDigits() {
    Editor e;
    e.pinDigits = "123"; // and cancel
    PersonalizationState state(e.context.get(), {});
    state.changePin(); // the keypad is dismissed after three digits
    QCOMPARE(e.shown, QStringList{"PinPromptDialog.qml"});
    QVERIFY(!state.hasPin());
    e.pinDigits = "9876";
    state.changePin();
    QTRY_VERIFY(state.hasPin());
    QCOMPARE(state.values().pin, "9876");
    QCOMPARE(state.values().pinIsDigest, false);
}

void TestWelcomeScreen::failedSaveStaysWithAMessage() {
    Editor e({record("A", "http://127.0.0.1:9/a/1.m3u")}, "http://127.0.0.1:9/a/1.m3u");
    // The data folder becomes a file: no write can succeed, for root as well.
    QVERIFY(QDir(e.dir.path()).removeRecursively());
    QFile blocker(e.dir.path());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    e.screen->setNameText("A2");
    e.screen->saveAndContinue();
    QVERIFY(e.idle());
    QCOMPARE(e.nav()->current(), e.screen); // no dashboard: nothing was saved
    QVERIFY(e.snacks.contains(e.context->t("save_failed")));
    QVERIFY(QFileInfo(e.dir.path()).isFile());
    // Removes the blocking file after the checks.
    QVERIFY(QFile::remove(e.dir.path()));
}

void TestWelcomeScreen::failingFilePicker_data() {
    QTest::addColumn<bool>("viewFails"); // the dialog's view does not load, or the dialog reports an error
    QTest::newRow("dialog reports an error") << false;
    QTest::newRow("dialog cannot be shown") << true;
}

// Two routes to failure: the dialog host is told that the first open dialog's view failed, or the
// pick state reports an error itself. Both must write one "[FilePicker] hata:" log line, show the
// file_pick_error snack and leave the link text as it was.
void TestWelcomeScreen::failingFilePicker() {
    QFETCH(bool, viewFails);
    Editor e;
    e.screen->setLinkText("http://kept.example/a.m3u");
    e.answer = [&](DialogState* state) {
        auto* pick = qobject_cast<FilePickState*>(state);
        QVERIFY(pick);
        if (viewFails) {
            const int id = e.dialogs()->openIds().constFirst();
            e.dialogs()->viewFailed(id, "no platform dialog");
        } else {
            pick->fail("no platform dialog");
        }
    };
    test::LogCapture log;
    e.screen->pickM3uFile();
    QVERIFY(e.idle());
    QCOMPARE(log.matching("^\\[FilePicker\\] hata: no platform dialog$").size(), 1);
    QCOMPARE(e.snacks, QStringList{e.context->t("file_pick_error")});
    QCOMPARE(e.screen->linkText(), "http://kept.example/a.m3u");
}

void TestWelcomeScreen::editingTrustsTheStoredHosts() {
    // Opened for editing, the editor reads the list and trusts its hosts,
    // as every reader of the list does.
    Editor e(
        {record("A", "https://a.example:8443/1.m3u"), record("X", "xtream://https://x.example:2083:::u:::p")},
        "https://a.example:8443/1.m3u");
    QCOMPARE(e.context->http().allowedHosts(HttpClientFactory::TrustSource::Profiles),
             (QStringList{"a.example", "x.example"}));
}

void TestWelcomeScreen::backFollowsWhereTheEditorCameFrom() {
    const QString url = "http://127.0.0.1:9/a/1.m3u";
    {
        // In the place of a dashboard whose load failed: back returns to it.
        Editor e({record("A", url)});
        // clearAndPush makes an editor for url the only screen, as in place of a dashboard, and
        // back then opens the dashboard for that address.
        e.nav()->clearAndPush(new WelcomeScreen(e.context.get(), url));
        e.nav()->current()->goBack();
        QVERIFY(e.currentAs<DashboardScreen>());
        QCOMPARE(e.currentAs<DashboardScreen>()->profileUrl(), url);
    }
    {
        // On top of another screen: back closes it.
        Editor e({record("A", url)});
        // Pushed on top of the fixture's screen, the editor makes the depth 2, and back pops back
        // to e.screen.
        e.context->routes().openEditor(url, Routes::Placement::Push);
        QCOMPARE(e.nav()->depth(), 2);
        e.nav()->current()->goBack();
        QCOMPARE(e.nav()->current(), e.screen);
    }
    {
        // A first start: back asks before leaving.
        Editor e;
        e.nav()->clearAndPush(new WelcomeScreen(e.context.get()));
        // The QPointer turns null if the screen is destroyed, so the last comparison fails instead
        // of reading a freed object.
        QPointer<Screen> first = e.nav()->current();
        e.answer = [](DialogState* state) { state->dismiss(); };
        first->goBack();
        QVERIFY(test::waitIdle(first));
        QCOMPARE(e.shown, QStringList{"ConfirmDialog.qml"});
        QCOMPARE(e.nav()->current(), first.data());
    }
}

void TestWelcomeScreen::personalisationGridsMarkTheChoice_data() {
    QTest::addColumn<bool>("icons"); // else the colours
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("shown"); // what the chosen row shows
    QTest::newRow("icons") << true << 2 << int(ProfileLookModel::GlyphRole)
                           << QVariant(QString(QChar(0xf1a2)));
    QTest::newRow("colours") << false << 3 << int(ProfileLookModel::ColorRole)
                             << QVariant(QColor(0x1E, 0x88, 0xE5));
}

void TestWelcomeScreen::personalisationGridsMarkTheChoice() {
    QFETCH(bool, icons);
    QFETCH(int, chosen);
    QFETCH(int, role);
    QFETCH(QVariant, shown);
    Editor e;
    // Both indices are set to chosen, so the chosen row starts marked in whichever grid is tested.
    // Each grid has 8 rows: selecting 6 emits two dataChanged signals, and selecting 8, past the
    // last row 7, is ignored.
    PersonalizationState state(e.context.get(), PersonalizationResult{chosen, chosen, {}, false});
    ProfileLookModel* grid = icons ? state.icons() : state.colors();
    const auto select = [&](int index) { icons ? state.selectIcon(index) : state.selectColor(index); };
    QAbstractItemModelTester tester(grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto selectedRows = [grid] {
        QList<int> rows;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->data(grid->index(row), ProfileLookModel::SelectedRole).toBool())
                rows << row;
        }
        return rows;
    };
    QCOMPARE(grid->rowCount(), 8);
    QCOMPARE(grid->data(grid->index(chosen), role), shown);
    QCOMPARE(selectedRows(), QList<int>{chosen});

    QSignalSpy changed(grid, &QAbstractItemModel::dataChanged);
    select(6);
    QCOMPARE(selectedRows(), QList<int>{6});
    QCOMPARE(changed.count(), 2); // the row that lost the mark and the one that got it
    select(8);                    // no such row: nothing changes
    QCOMPARE(selectedRows(), QList<int>{6});
    QCOMPARE(changed.count(), 2);
}

void TestWelcomeScreen::singleStream_data() {
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<bool>("refused");
    // Only http or https is played, after trimming; a file address or one without a scheme is
    // refused with the invalid_m3u_url snack, and a cancel does nothing. No case stores a profile.
    QTest::newRow("http") << QVariant(" https://127.0.0.1:9/cdn/live/a.m3u8 ") << true << false;
    QTest::newRow("file") << QVariant("file:///tmp/a.ts") << false << true;
    QTest::newRow("no scheme") << QVariant("cdn.example/a.m3u8") << false << true;
    QTest::newRow("cancelled") << QVariant() << false << false;
}

void TestWelcomeScreen::singleStream() {
    QFETCH(QVariant, typed);
    QFETCH(bool, plays);
    QFETCH(bool, refused);
    Editor e;
    // A profile host is trusted in advance, so the test can show that the stream's host is added
    // beside it and later removed alone.
    e.context->http().updateAllowedHosts(HttpClientFactory::TrustSource::Profiles, {"profile.example"});
    e.singleStream = [typed]() -> std::optional<QString> {
        if (!typed.isValid())
            return std::nullopt;
        return typed.toString();
    };
    e.screen->showSingleStreamDialog();
    QVERIFY(e.idle());
    auto* player = e.context->navigator()->currentAs<FullscreenPlayerScreen>();
    QCOMPARE(player != nullptr, plays);
    QCOMPARE(e.snacks, refused ? QStringList{e.context->t("invalid_m3u_url")} : QStringList{});
    QVERIFY(e.stored().isEmpty());
    if (!plays)
        return;
    QCOMPARE(player->playList().size(), 1);
    const ChannelEntry entry = player->playList().first();
    QCOMPARE(entry.url(), "https://127.0.0.1:9/cdn/live/a.m3u8");
    QCOMPARE(entry.type(), "Live");
    QCOMPARE(entry.name(), "Tek Stream");
    QCOMPARE(entry.category(), "Tek Stream");
    // The stream's host joins the trusted hosts while it plays; the profiles' stay.
    QCOMPARE(e.context->http().allowedHosts(), (QStringList{"127.0.0.1", "profile.example"}));
    e.context->navigator()->pop();
    // Popping the player drops the stream's host; QTRY allows the removal to happen after the pop.
    QTRY_COMPARE(e.context->http().allowedHosts(), QStringList{"profile.example"});
}

void TestWelcomeScreen::pickedFileBecomesAFileAddress() {
    Editor e;
    e.screen->_applyPickedFile("/home/kullanıcı/Listem #1.m3u");
    // The path becomes a percent-encoded file URL: each "ı" becomes %C4%B1 in UTF-8, the space %20
    // and "#" %23.
    QCOMPARE(e.screen->linkText(), "file:///home/kullan%C4%B1c%C4%B1/Listem%20%231.m3u");
    e.screen->_applyPickedFile(""); // a closed dialog changes nothing
    QCOMPARE(e.screen->linkText(), "file:///home/kullan%C4%B1c%C4%B1/Listem%20%231.m3u");
}

// Enter follows name, link, save in M3U mode, and name, server, user, password, save in Xtream
// mode.
void TestWelcomeScreen::enterMovesThroughTheFields() {
    Editor e;
    QCOMPARE(e.screen->nextField(WelcomeScreen::NameField), int(WelcomeScreen::LinkField));
    QCOMPARE(e.screen->nextField(WelcomeScreen::LinkField), int(WelcomeScreen::SaveButton));
    e.screen->setXtreamMode(true);
    QCOMPARE(e.screen->nextField(WelcomeScreen::NameField), int(WelcomeScreen::ServerField));
    QCOMPARE(e.screen->nextField(WelcomeScreen::ServerField), int(WelcomeScreen::UserField));
    QCOMPARE(e.screen->nextField(WelcomeScreen::UserField), int(WelcomeScreen::PasswordField));
    QCOMPARE(e.screen->nextField(WelcomeScreen::PasswordField), int(WelcomeScreen::SaveButton));
}

void TestWelcomeScreen::televisionInput_data() {
    QTest::addColumn<QVariant>("answer"); // invalid: cancelled
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<int>>("focus");
    QTest::newRow("confirmed") << QVariant("yeni sifre ") << "yeni sifre "
                               << QList<int>{WelcomeScreen::PasswordField, WelcomeScreen::SaveButton};
    QTest::newRow("cancelled") << QVariant() << "eski" << QList<int>{WelcomeScreen::PasswordField};
}

void TestWelcomeScreen::televisionInput() {
    QFETCH(QVariant, answer);
    QFETCH(QString, password);
    QFETCH(QList<int>, focus);
    // Television mode: text entry goes through a dialog that reports its label, current text and
    // whether it hides input. A confirmed value is stored untrimmed and focus is requested first
    // for the password field, then for the save button. After a cancel the old text stays and only
    // the password field is requested.
    Editor e({}, {}, true);
    e.screen->setXtreamMode(true);
    e.screen->setPasswordText("eski");
    QVariantMap asked;
    e.tvInput = [&](TextEntryState* state) -> std::optional<QString> {
        asked = {{"label", state->label()}, {"text", state->text()}, {"obscure", state->obscure()}};
        if (!answer.isValid())
            return std::nullopt;
        return answer.toString();
    };
    QSignalSpy moves(e.screen, &WelcomeScreen::focusRequested);
    e.screen->openTvInput(WelcomeScreen::PasswordField);
    // Focus requests arrive after the dialog's answer, so the count is waited for.
    QTRY_COMPARE(moves.count(), focus.size());
    QCOMPARE(asked.value("label").toString(), "Şifre");
    QCOMPARE(asked.value("text").toString(), "eski");
    QCOMPARE(asked.value("obscure").toBool(), true);
    QCOMPARE(e.screen->passwordText(), password); // exactly as typed, no trimming
    for (int i = 0; i < focus.size(); ++i)
        QCOMPARE(moves.at(i).at(0).toInt(), focus.at(i));
}

QTEST_GUILESS_MAIN(TestWelcomeScreen)
#include "tst_welcome_screen.moc"
