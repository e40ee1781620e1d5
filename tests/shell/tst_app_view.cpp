// The real interface in a real window: keys in, focus, texts and screenshots out.
#include "browse/dashboard_screen.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"
#include "profiles/startup_decider.h"
#include "profiles/welcome_screen.h"
#include "shell/application.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/navigator.h"
#include "ui/pin_prompt.h"
#include "ui/routes.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace korvala;

namespace {

// The PIN whose hash the second profile stores; the keypad walk in chooserAndPinKeypadByKeys
// enters its digits 4, 3, 2, 1.
const QString kPin = "4321";

using test::AppWindow;

// Only the second record carries _hashPin(kPin) in its fifth field, so only profileTile1 shows the
// lock badge and asks for the keypad, while the first record's fifth field is left empty and its
// tile shows no badge.
QList<ProfileRecord> twoProfiles() {
    return {{"Aile", "http://127.0.0.1:9/aile/list.m3u", "61858", "43A047", "", {}},
            {"Benim İPTV", "http://127.0.0.1:9/benim/get.php", "57388", "E53935", _hashPin(kPin), {}}};
}

} // namespace

class TestAppView : public QObject {
    Q_OBJECT
private slots:
    void chooserAndPinKeypadByKeys();
    void physicalKeysAndDismissal();
    void exitDialog();
    void firstRunThroughTheEditor();
    void editScreenShowsFieldLabels_data();
    void editScreenShowsFieldLabels();
    void startsDespiteDamagedPreferences();
    void aFailedSaveShowsItsMessage();
};

// Each step waits for the real view: tiles, dialogs and focus appear asynchronously, so QTRY_
// macros poll until the expected state arrives.
void TestAppView::chooserAndPinKeypadByKeys() {
    AppWindow w(twoProfiles(), "http://127.0.0.1:9/benim/get.php");
    QVERIFY(w.context);
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY(w.item("profileTile1"));
    QCOMPARE(w.item("chooserTitle")->property("text").toString(), "Profilinizi Seçin");
    QVERIFY(test::findItem(w.item("profileTile1"), "lockBadge")->isVisible());
    QVERIFY(!test::findItem(w.item("profileTile0"), "lockBadge")->isVisible());
    QCOMPARE(test::findItem(w.item("profileTile1"), "badge")
                 ->property("border")
                 .value<QObject*>()
                 ->property("width")
                 .toReal(),
             2.5);
    w.screenshot("chooser.png");

    // Arrows reach the tiles, Enter opens the keypad of the protected profile.
    w.key(Qt::Key_Right);
    // The chooser starts with no tile focused, so the first Right press lands on tile 0 and the
    // second on tile 1.
    QCOMPARE(w.focusedName(), "profileTile0");
    w.key(Qt::Key_Right);
    QCOMPARE(w.focusedName(), "profileTile1");
    w.key(Qt::Key_Return);
    // Opening the keypad adds exactly one dialog to the host, and focus starts on its first key.
    QTRY_COMPARE(w.context->dialogs()->openCount(), 1);
    QTRY_COMPARE(w.focusedName(), "pinKey1");
    w.screenshot("pin_keypad.png");

    // A wrong PIN: the keypad closes by itself and a red message says so.
    w.key(Qt::Key_Return, 4);
    QTRY_COMPARE(w.context->dialogs()->openCount(), 0);
    QTRY_COMPARE(w.item("snackBarText")->property("text").toString(), "Hatalı PIN");
    // A wrong PIN keeps the navigator on the chooser's StartupDecider instead of opening the
    // dashboard.
    QVERIFY(w.context->navigator()->currentAs<StartupDecider>());
    w.screenshot("chooser_wrong_pin.png");

    // The right PIN, walked on the keypad with the arrows: 4 3 2 1.
    QTRY_COMPARE(w.focusedName(), "profileTile1");
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.focusedName(), "pinKey1");
    // The arrow moves show a grid three keys wide: Down from 1 reaches 4, Up returns to 1, two
    // Rights reach 3, and two Lefts go back through 2 to 1.
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "pinKey4");
    w.key(Qt::Key_Return);
    w.key(Qt::Key_Up);
    w.key(Qt::Key_Right, 2);
    QCOMPARE(w.focusedName(), "pinKey3");
    w.key(Qt::Key_Return);
    w.key(Qt::Key_Left);
    w.key(Qt::Key_Return);
    w.key(Qt::Key_Left);
    QCOMPARE(w.focusedName(), "pinKey1");
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.context->navigator()->currentAs<DashboardScreen>());
    QCOMPARE(w.context->navigator()->currentAs<DashboardScreen>()->profileUrl(),
             "http://127.0.0.1:9/benim/get.php");
    // A fresh ProfileStore over the same preferences proves the chosen profile was saved as
    // active, not just shown.
    QCOMPARE(ProfileStore(w.context->preferences(), test::defaultScrambler()).activeUrl(),
             "http://127.0.0.1:9/benim/get.php");
}

void TestAppView::physicalKeysAndDismissal() {
    AppWindow w(twoProfiles(), "http://127.0.0.1:9/benim/get.php");
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    // Two Right presses reach the locked profile, as in the keypad test.
    w.key(Qt::Key_Right, 2);
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.focusedName(), "pinKey1");
    // Real digit keys are sent to the window rather than through the focused key items; Backspace
    // then removes the 2, leaving one digit.
    QTest::keyClick(&w.view, Qt::Key_1);
    QTest::keyClick(&w.view, Qt::Key_2);
    w.key(Qt::Key_Backspace);
    auto* pin =
        qobject_cast<PinPrompt*>(w.context->dialogs()->stateOf(w.context->dialogs()->openIds().value(0)));
    QVERIFY(pin);
    QCOMPARE(pin->digits(), "1");
    // Escape dismisses the keypad without a PIN check, so no snack bar appears and the chooser
    // stays.
    w.key(Qt::Key_Escape); // dismiss: nothing happens, no message
    QTRY_COMPARE(w.context->dialogs()->openCount(), 0);
    QVERIFY(!w.item("snackBar")->isVisible());
    QVERIFY(w.context->navigator()->currentAs<StartupDecider>());
}

void TestAppView::exitDialog() {
    AppWindow w(twoProfiles(), "http://127.0.0.1:9/benim/get.php");
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    // The spy counts quitRequested, which only the confirmed exit should emit.
    QSignalSpy quit(w.context, &AppContext::quitRequested);

    w.key(Qt::Key_Escape);
    // Escape on the chooser opens the exit confirmation with focus on the No button, so a stray
    // Return does not quit.
    QTRY_COMPARE(w.focusedName(), "confirmNo");
    w.screenshot("exit_dialog.png");
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.context->dialogs()->openCount(), 0);
    QCOMPARE(quit.count(), 0);
    QVERIFY(w.context->navigator()->currentAs<StartupDecider>());

    w.key(Qt::Key_Escape);
    QTRY_COMPARE(w.focusedName(), "confirmNo");
    // Right moves from No to Yes; Return there emits quitRequested once.
    w.key(Qt::Key_Right);
    QCOMPARE(w.focusedName(), "confirmYes");
    w.key(Qt::Key_Return);
    QTRY_COMPARE(quit.count(), 1);
}

void TestAppView::firstRunThroughTheEditor() {
    // The lab server serves the playlist over HTTP so the dashboard has real entries to count.
    test::LabServer lab;
    QVERIFY2(lab.start(), qPrintable(lab.errorString()));
    const QString playlist = lab.http("/m3u/small.m3u").toString();
    // With no profiles and no active URL, the app starts in the editor as a first run.
    AppWindow w({}, "");
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY(w.item("nameField"));
    w.item("nameField")->forceActiveFocus();
    // While the field is empty the placeholder shows the name, so the label above it stays hidden
    // until text is typed.
    QVERIFY(!w.item("nameFieldLabel")->isVisible()); // empty: the label is the placeholder
    w.type("Ev");
    QVERIFY(w.item("nameFieldLabel")->isVisible());
    // Return in the name field moves focus to the link field rather than saving.
    w.key(Qt::Key_Return);
    QCOMPARE(w.focusedName(), "linkField");
    w.type(playlist);
    w.screenshot("editor.png");
    w.key(Qt::Key_Return); // saving a new profile asks for its look first
    QTRY_COMPARE(w.context->dialogs()->openCount(), 1);
    QTRY_VERIFY(w.item("iconTile0") && w.item("iconTile0")->hasActiveFocus());
    // Focus starts on iconTile0; two Right presses select the third icon, whose code is checked
    // against the stored record below.
    w.key(Qt::Key_Right, 2);
    w.key(Qt::Key_Return);
    w.screenshot("personalize.png");
    QVERIFY(w.item("personalizeSave"));
    w.item("personalizeSave")->forceActiveFocus();
    w.key(Qt::Key_Return);

    QTRY_VERIFY(w.context->navigator()->currentAs<DashboardScreen>());
    auto* dashboard = w.context->navigator()->currentAs<DashboardScreen>();
    QCOMPARE(dashboard->profileUrl(), playlist);
    // Loading and sorting the playlist can take a while, so the wait for MainView gets a 20-second
    // limit.
    QTRY_COMPARE_WITH_TIMEOUT(int(dashboard->viewState()), int(DashboardScreen::MainView), 20000);
    // These counts match the content of the lab's small.m3u playlist.
    QCOMPARE(dashboard->liveCount(), 27);
    QCOMPARE(dashboard->movieCount(), 15);
    QCOMPARE(dashboard->seriesCount(), 60);
    w.screenshot("first_run_dashboard.png");

    // The saved preferences hold exactly one profile with the typed name, URL and chosen icon.
    const QList<ProfileRecord> stored = test::readProfiles(w.context->preferences());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().name, "Ev");
    QCOMPARE(stored.first().url, playlist);
    QCOMPARE(stored.first().iconCode, "61858"); // the third icon, chosen by keys
    QCOMPARE(ProfileStore(w.context->preferences(), test::defaultScrambler()).activeUrl(), playlist);
}

void TestAppView::editScreenShowsFieldLabels_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("fields"); // the fields shown
    QTest::addColumn<QStringList>("labels"); // their labels' text keys
    QTest::addColumn<QStringList>("hidden"); // the fields of the other tab
    // The M3U row shows only name and link; its Xtream fields must be hidden.
    QTest::newRow("M3U") << "http://127.0.0.1:9/aile/list.m3u" << QStringList{"nameField", "linkField"}
                         << QStringList{"profile_name_hint", "m3u_link"}
                         << QStringList{"serverField", "userField", "passwordField"};
    QTest::newRow("Xtream Codes") << "xtream://http://127.0.0.1:9/s:::ali:::gizli"
                                  << QStringList{"nameField", "serverField", "userField", "passwordField"}
                                  << QStringList{"profile_name_hint", "xtream_server", "xtream_username",
                                                 "xtream_password"}
                                  << QStringList{"linkField"};
}

void TestAppView::editScreenShowsFieldLabels() {
    QFETCH(QString, url);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, hidden);
    // One stored profile for the row's URL, also active, so the app opens straight onto the
    // dashboard.
    test::AppWindow w({ProfileRecord{"Aile", url, "61858", "43A047", "", {}}}, url);
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY(w.currentAs<DashboardScreen>());
    // Push keeps the dashboard below the editor, as when editing from the dashboard.
    w.context->routes().openEditor(url, Routes::Placement::Push);
    QTRY_VERIFY(w.currentAs<WelcomeScreen>());
    QTRY_VERIFY(w.item("nameField") && w.item("nameField")->isVisible());

    // Every field holds its stored text and still says what it is.
    for (int i = 0; i < fields.size(); ++i) {
        QQuickItem* field = w.item(fields[i]);
        QVERIFY2(field && field->isVisible(), qPrintable(fields[i]));
        // Each field must show its stored value, so the label is tested alongside filled text, not
        // beside a placeholder.
        QVERIFY2(!w.text(fields[i]).isEmpty(), qPrintable(fields[i]));
        QQuickItem* label = w.item(fields[i] + "Label");
        QVERIFY2(label && label->isVisible(), qPrintable(fields[i]));
        QCOMPARE(label->property("text").toString(), w.context->t(labels[i]));
        // Inside the field, above its text.
        const QRectF box = label->mapRectToItem(field, QRectF(0, 0, label->width(), label->height()));
        QVERIFY(QRectF(0, 0, field->width(), field->height()).contains(box));
        QVERIFY2(box.bottom() <= field->property("topPadding").toReal() + 1, qPrintable(fields[i]));
    }
    for (const QString& name : hidden)
        QVERIFY2(!w.item(name)->isVisible(), qPrintable(name));
    // Only the Xtream row takes a screenshot, so the two rows do not overwrite one file.
    if (QByteArray(QTest::currentDataTag()) == "Xtream Codes")
        w.screenshot("editor_edit.png");
}

void TestAppView::startsDespiteDamagedPreferences() {
    test::TempDataDir dir;
    QFile bad(dir.file("preferences.json"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The JSON is cut off mid-value, so parsing the preferences fails.
    bad.write("{\"iptv_profiles\": \"[{\\\"name\\\": ");
    bad.close();
    QQuickView view;
    AppOptions options;
    options.dataDir = dir.path();
    // The app logs a debug line when it moves the damaged file aside; ignoreMessage both expects
    // it and keeps it out of the output.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^\\[Prefs\\] Bozuk tercih dosyası kenara alındı: .*"));
    AppContext* context = createApplication(&view, options);
    QVERIFY(context);
    view.show();
    QTRY_VERIFY(test::findItem(view.contentItem(), "nameField")); // the editor, as for a first start
    // Exactly one copy named preferences.json.corrupt-* must exist, and it keeps the damaged
    // content instead of deleting it.
    const QStringList aside = QDir(dir.path()).entryList({"preferences.json.corrupt-*"});
    QCOMPARE(aside.size(), 1);
    QFile kept(dir.file(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll().startsWith("{\"iptv_profiles\""));
}

void TestAppView::aFailedSaveShowsItsMessage() {
    const QString url = "http://127.0.0.1:9/aile/list.m3u";
    test::AppWindow w({{"Aile", url, "61858", "43A047", "", {}}}, url);
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    // Reset replaces the navigator stack with the editor for the stored profile.
    w.context->routes().openEditor(url, Routes::Placement::Reset);
    QTRY_VERIFY(w.item("saveButton"));
    // The data folder turns into a file: no write can succeed, for root too.
    QVERIFY(QDir(w.dir.path()).removeRecursively());
    QFile blocker(w.dir.path());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w.item("nameField")->forceActiveFocus();
    // End moves the cursor after the stored name, so " 2" is appended and the save has a change to
    // write.
    QTest::keyClick(&w.view, Qt::Key_End);
    w.type(" 2");
    w.item("saveButton")->forceActiveFocus();
    w.key(Qt::Key_Return);
    // The failed write surfaces as the save_failed text in the snack bar.
    QTRY_COMPARE(w.text("snackBarText"), w.context->t("save_failed"));
    QVERIFY(w.item("snackBar")->isVisible());
    QVERIFY(w.currentAs<WelcomeScreen>()); // the editor stays, with what was typed
    w.screenshot("save_failed.png");
    // Removing the blocker file frees the data folder's path again.
    QVERIFY(QFile::remove(w.dir.path()));
}

QTEST_MAIN(TestAppView)
#include "tst_app_view.moc"
