// The settings, guide and account screens in a real window on the lab,
// driven by keys: the language changed from the dashboard, a guide address
// saved, a profile edited and one deleted after its question, and a lab
// channel's guide. Screenshots in Turkish and English for a person.
#include "browse/dashboard_screen.h"
#include "guide/epg_service.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "profiles/account_screen.h"
#include "session/profile_session.h"
#include "settings/epg_guide_screen.h"
#include "settings/epg_settings_screen.h"
#include "settings/language_screen.h"
#include "settings/player_settings_screen.h"
#include "settings/settings_screen.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/navigator.h"

#include <QQuickItem>
#include <QTest>

using namespace korvala;

namespace {

// A lab window whose preferences get the language key through the callback given to
// test::AppWindow, so each test chooses its starting language.
struct Window : test::AppWindow {
    Window(const QList<ProfileRecord>& profiles, const QString& active, const QString& language)
        : test::AppWindow(profiles, active, {},
                          [language](Preferences& p) { p.setString(keys::kLanguage, language); }) {}

    // From the dashboard's main view to the settings hub, by keys.
    void openSettings() {
        // The settings button is looked up by name only once the dashboard's main view exists.
        QTRY_VERIFY(currentAs<DashboardScreen>() && item("dashboardMain"));
        // Focus is set directly, so this route does not depend on the dashboard's focus order.
        qobject_cast<QQuickItem*>(item("settingsButton"))->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(currentAs<SettingsScreen>());
        // openTile needs a focused tile name to find its row, so the hub must open on the first
        // tile.
        QTRY_COMPARE(focusedName(), QString("settingTile0"));
    }
    // From the hub, the tile at row, by keys.
    void openTile(int row) {
        QTRY_VERIFY(currentAs<SettingsScreen>());
        QTRY_VERIFY(focusedName().startsWith("settingTile"));
        // Moves one key at a time toward the row, e.g. focused settingTile3 and row 1 gives Up
        // twice; row must be an existing tile or focus never reaches it.
        while (focusedName() != "settingTile" + QString::number(row)) {
            // Skips the 11 characters of "settingTile" to read the focused row number.
            const int at = focusedName().mid(11).toInt();
            key(at < row ? Qt::Key_Down : Qt::Key_Up);
        }
        key(Qt::Key_Return);
    }
    // The component of each open dialog, comma-joined in openIds order; an empty string when none
    // is open, which the tests compare with QString().
    QString dialogs() const {
        QStringList open;
        for (int id : context->dialogs()->openIds())
            open << context->dialogs()->componentOf(id);
        return open.join(',');
    }
};

// Every record shares the same third field and an empty last one; pin is empty unless given.
ProfileRecord record(const QString& name, const QString& url, const QString& color, const QString& pin = {}) {
    return ProfileRecord{name, url, "58163", color, pin, {}};
}

} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT
private slots:
    // The lab server starts once for every test function; its error text becomes the failure
    // message.
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void languageFromTheDashboard();
    void pagesInBothLanguages_data();
    void pagesInBothLanguages();

private:
    test::LabServer m_lab;
};

// Starts in Turkish and changes to English by choosing the second language row; the dashboard's
// texts must change without a restart.
void TestSettingsView::languageFromTheDashboard() {
    const QString url = m_lab.http("/m3u/small.m3u").toString();
    Window w({record("Lab", url, "FFC107")}, url, "tr");
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    w.openSettings();
    w.openTile(SettingsScreen::LanguageTile);
    QTRY_VERIFY(w.currentAs<LanguageScreen>());
    QTRY_COMPARE(w.focusedName(), "language0"); // the selected language
    w.key(Qt::Key_Return);                      // the selected row does nothing
    // Checked without waiting, right after Return, so the screen has not changed at all.
    QVERIFY(w.currentAs<LanguageScreen>());
    w.key(Qt::Key_Down);
    // Focus moves at once on a key, so this check needs no retry.
    QCOMPARE(w.focusedName(), "language1");
    w.key(Qt::Key_Return);

    // The dashboard again, alone and in English.
    QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));
    // The language change leaves the dashboard as the only screen on the navigator's stack, not on
    // top of the settings.
    QCOMPARE(w.nav()->depth(), 1);
    QCOMPARE(w.context->appLanguage(), "en");
    // The live tile's count text is compared by its English ending, so it proves the tile was
    // drawn again in the new language.
    QTRY_VERIFY(
        test::findItem(w.item("liveTile"), "countText")->property("text").toString().endsWith("content"));
    w.screenshot("settings_language_changed_en.png");
    // Back asks to leave the program; it never returns to the settings.
    w.key(Qt::Key_Escape);
    // A confirm dialog opens while the stack stays at depth 1; Back does not leave the dashboard.
    QTRY_COMPARE(w.dialogs(), "ui/ConfirmDialog.qml");
    QCOMPARE(w.nav()->depth(), 1);
}

// Each row runs pagesInBothLanguages once, and the language also names its screenshots.
void TestSettingsView::pagesInBothLanguages_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Turkish") << "tr";
    QTest::newRow("English") << "en";
}

void TestSettingsView::pagesInBothLanguages() {
    QFETCH(QString, language);
    const QString url = m_lab.http("/m3u/small.m3u").toString();
    const QString xtream = m_lab.xtreamAddress("demo", "demo");
    const QString other = m_lab.http("/m3u/small-noguide.m3u").toString();
    // Card order follows this list: 0 is the active Lab profile, 1 the one with a hashed pin,
    // shown locked, and 2 the Xtream one.
    Window w({record("Lab", url, "FFC107"), record("Çocuklar", other, "E53935", _hashPin("1234")),
              record("Xtream", xtream, "1E88E5")},
             url, language);
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    // e.g. "_tr.png" for the Turkish row.
    const QString suffix = "_" + language + ".png";

    // The hub, then its compact form.
    w.openSettings();
    // At full size the first tile's description has text and shows; the compact layout below must
    // hide it.
    QVERIFY(!test::findItem(w.item("settingTile0"), "settingTile0Description")
                 ->property("text")
                 .toString()
                 .isEmpty());
    QVERIFY(test::findItem(w.item("settingTile0"), "settingTile0Description")->isVisible());
    QCOMPARE(w.text("versionLine"), "Korvala IPTV Player v1.0.47");
    w.screenshot("settings_hub" + suffix);
    // A 460-pixel height turns the hub compact; 720 restores the full layout for the later screens
    // and screenshots.
    w.view.resize(1280, 460);
    QTRY_VERIFY(w.currentAs<SettingsScreen>()->compact());
    QTRY_VERIFY(!test::findItem(w.item("settingTile0"), "settingTile0Description")->isVisible());
    w.screenshot("settings_hub_compact" + suffix);
    w.view.resize(1280, 720);
    QTRY_VERIFY(!w.currentAs<SettingsScreen>()->compact());

    // Player settings: Enter flips the focused switch.
    w.openTile(SettingsScreen::PlayerTile);
    QTRY_VERIFY(w.currentAs<PlayerSettingsScreen>());
    // The player screen opens on its first row; Down reaches autoPlay, and Return turns it off
    // both on the screen and in the preferences.
    QTRY_COMPARE(w.focusedName(), "hardwareAccelRow");
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "autoPlayRow");
    w.key(Qt::Key_Return);
    QVERIFY(!w.currentAs<PlayerSettingsScreen>()->autoPlay());
    // value_or(true) reads true when the key is absent, so this passes only if false was written.
    QCOMPARE(w.context->preferences().getBool(keys::kAutoPlay).value_or(true), false);
    w.screenshot("settings_player" + suffix);
    // Back to the hub; the next openTile waits for it.
    w.key(Qt::Key_Escape);

    // The language screen, left without a change.
    w.openTile(SettingsScreen::LanguageTile);
    QTRY_VERIFY(w.currentAs<LanguageScreen>());
    QTRY_VERIFY(w.focusedName().startsWith("language"));
    w.screenshot("settings_language" + suffix);
    w.key(Qt::Key_Escape);

    // Guide settings: a broken address, then the lab's guide, typed and saved by keys.
    w.openTile(SettingsScreen::EpgTile);
    QTRY_VERIFY(w.currentAs<EpgSettingsScreen>());
    QTRY_COMPARE(w.focusedName(), "epgUrlField");
    // A broken address first, so the first save must fail.
    w.type(m_lab.http("/epg/broken.xml").toString());
    // The time offset between the field and save: two half hours later.
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "epgOffsetDown");
    w.key(Qt::Key_Right);
    QCOMPARE(w.focusedName(), "epgOffsetUp");
    // Two presses of Up, each half an hour, give one hour, shown in each language's form.
    w.key(Qt::Key_Return);
    w.key(Qt::Key_Return);
    QCOMPARE(w.text("epgOffsetText"), language == "en" ? "+1 h" : "+1 saat");
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "epgSave");
    w.key(Qt::Key_Return);
    // Waits for Failed, then for busy to end, before the status line is compared with the guide
    // service's error.
    QTRY_COMPARE(w.currentAs<EpgSettingsScreen>()->status(), EpgSettingsScreen::Failed);
    QTRY_VERIFY(!w.currentAs<EpgSettingsScreen>()->busy());
    QCOMPARE(w.text("epgStatusText"), w.context->epg().error());
    w.screenshot("settings_guide_failed" + suffix);
    // Two Ups return through the offset row to the field, so the order is field, offset, save.
    w.key(Qt::Key_Up);
    QCOMPARE(w.focusedName(), "epgOffsetDown");
    w.key(Qt::Key_Up);
    QCOMPARE(w.focusedName(), "epgUrlField");
    qobject_cast<QQuickItem*>(w.item("epgUrlFieldEnd"))->forceActiveFocus();
    w.key(Qt::Key_Return); // the × empties the field
    QCOMPARE(w.text("epgUrlField"), QString());
    // Focus goes back to the emptied field before the working address is typed.
    qobject_cast<QQuickItem*>(w.item("epgUrlField"))->forceActiveFocus();
    w.type(m_lab.http("/epg/guide.xml").toString());
    w.key(Qt::Key_Return); // Enter in the field saves too
    // Loading the lab guide may take up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(w.text("epgStatusText"), w.context->t("epg_loaded"), 20000);
    // The saved override is a one-element list holding the typed address, and the two half-hour
    // steps give 60 minutes.
    QCOMPARE(guideAddressOverride(w.context->preferences()),
             QStringList{m_lab.http("/epg/guide.xml").toString()});
    QCOMPARE(w.context->session().guideOffsetMinutes(), 60);
    w.screenshot("settings_guide_loaded" + suffix);
    w.key(Qt::Key_Escape);

    // A lab channel's guide, opened directly.
    QTRY_VERIFY(w.currentAs<SettingsScreen>());
    // Opened through the routes, not keys, with the lab's channel id, name and logo address.
    w.context->routes().openGuide("trt1.tr", "TRT 1 HD", m_lab.http("/logo/live-1001.png").toString());
    QTRY_VERIFY(w.currentAs<EpgGuideScreen>());
    EpgGuideScreen* guide = w.currentAs<EpgGuideScreen>();
    // A programme is running now in the lab guide, and focus lands on its row.
    QVERIFY(guide->currentRow() >= 0);
    const QString current = "guideRow" + QString::number(guide->currentRow());
    QTRY_COMPARE(w.focusedName(), current);
    QVERIFY(w.item(current + "Now")->isVisible());
    QTRY_VERIFY(w.item("guideLogo")->isVisible()); // the logo arrived
    // Late in the evening the running programme may be the day's last.
    const bool last = guide->currentRow() + 1 >= guide->programmes()->rowCount();
    w.key(last ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(w.focusedName(), "guideRow" + QString::number(guide->currentRow() + (last ? -1 : 1)));
    w.screenshot("guide_screen" + suffix);
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.currentAs<SettingsScreen>());

    // The guide of an entry: choose its guide channel by keys, search first.
    const auto channels = w.context->epg().channelList();
    // At least two guide channels are needed to pick one other than trt1.tr: index 1 when the
    // first is trt1.tr, else index 0.
    QVERIFY(channels.size() >= 2);
    const auto& [otherId, otherName] = channels.at(channels.first().first == "trt1.tr" ? 1 : 0);
    // An entry with its own tvg id; its guide offers the choose-channel button.
    w.context->routes().openEntryGuide(ChannelEntry{{ChannelEntry::Field::Name, "TRT 1 HD"},
                                                    {ChannelEntry::Field::TvgId, "trt1.tr"},
                                                    {ChannelEntry::Field::Category, "Ulusal"}});
    QTRY_VERIFY(w.currentAs<EpgGuideScreen>());
    guide = w.currentAs<EpgGuideScreen>();
    QVERIFY(w.item("guideChooseChannel")->isVisible());
    QCOMPARE(w.text("guideChooseChannel"), w.context->t("epg_choose_channel"));
    qobject_cast<QQuickItem*>(w.item("guideChooseChannel"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.focusedName(), "guideChannelSearch");
    QVERIFY(w.item("guideChooser")->isVisible());
    QVERIFY(!w.item("guideRows")->isVisible());
    // Row 0 is the automatic option; the search is typed as the first six letters in upper case,
    // and row 1 must then hold the other channel.
    QCOMPARE(w.text("guideChannel0Name"), w.context->t("epg_match_automatic"));
    w.type(otherName.left(6).toUpper());
    QTRY_COMPARE(w.text("guideChannel1Name"), otherName);
    w.screenshot("guide_chooser" + suffix);
    // Down from the search reaches row 0, then row 1.
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "guideChannel0");
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "guideChannel1");
    w.key(Qt::Key_Return);
    QTRY_VERIFY(!guide->choosing());
    // The guide now follows the chosen channel, and the match line names it.
    QCOMPARE(guide->tvgId(), otherId);
    QTRY_VERIFY(w.item("guideMatch")->isVisible());
    QCOMPARE(w.text("guideMatch"), w.context->t("epg_match_chosen").arg(otherName));
    w.screenshot("guide_chosen" + suffix);
    // Escape in the chooser closes it only; "automatic" takes the choice back.
    qobject_cast<QQuickItem*>(w.item("guideChooseChannel"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.focusedName(), "guideChannelSearch");
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(!guide->choosing());
    // The same guide screen stays current after Escape.
    QCOMPARE(w.currentAs<EpgGuideScreen>(), guide);
    qobject_cast<QQuickItem*>(w.item("guideChooseChannel"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.focusedName(), "guideChannelSearch");
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "guideChannel0");
    // Row 0 brings back the entry's own id and hides the match line.
    w.key(Qt::Key_Return);
    QTRY_VERIFY(!guide->choosing());
    QCOMPARE(guide->tvgId(), QString("trt1.tr"));
    QVERIFY(!w.item("guideMatch")->isVisible());
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.currentAs<SettingsScreen>());

    // Account: the active, locked and Xtream cards.
    w.openTile(SettingsScreen::AccountTile);
    QTRY_VERIFY(w.currentAs<AccountScreen>());
    QTRY_COMPARE(w.focusedName(), "profileCard0Main");
    QVERIFY(w.item("profileCard1Lock")->isVisible());
    QVERIFY(w.item("profileCard2Xtream")->isVisible());
    // Only card 2 shows the Xtream badge, card 1 the lock.
    QVERIFY(!w.item("profileCard0Xtream")->isVisible());
    w.screenshot("account" + suffix);

    // Edit the Xtream profile: its whole address shows; rename it, save.
    w.key(Qt::Key_Down, 2);
    QCOMPARE(w.focusedName(), "profileCard2Main");
    w.key(Qt::Key_Right);
    QCOMPARE(w.focusedName(), "profileCard2Edit");
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.dialogs(), "profiles/ProfileEditSheet.qml");
    QTRY_COMPARE(w.focusedName(), "editName");
    // The edit field holds the whole address the lab built for the Xtream profile.
    QCOMPARE(w.text("editUrl"), xtream);
    // Focus is in the name field, so typing gives "Xtream 2".
    w.type(" 2");
    w.screenshot("account_edit" + suffix);
    qobject_cast<QQuickItem*>(w.item("editSave"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    // The sheet closes and the screen stops being busy before the stored profiles are read.
    QTRY_COMPARE(w.dialogs(), QString());
    QTRY_VERIFY(!w.currentAs<AccountScreen>()->busy());
    QCOMPARE(test::readProfiles(w.context->preferences()).at(2).name, "Xtream 2");
    QCOMPARE(w.text("profileCard2Name"), "Xtream 2");

    // Delete the first profile that is not active: its question, then yes.
    qobject_cast<QQuickItem*>(w.item("profileCard2Delete"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.dialogs(), "ui/ConfirmDialog.qml");
    QCOMPARE(w.focusedName(), "confirmNo");
    w.screenshot("account_delete_question" + suffix);
    w.key(Qt::Key_Right);
    QCOMPARE(w.focusedName(), "confirmYes");
    w.key(Qt::Key_Return);
    // Three cards become two, on the screen and in the stored profiles, and focus returns to a
    // card.
    QTRY_COMPARE(w.currentAs<AccountScreen>()->cards()->rowCount(), 2);
    QCOMPARE(test::readProfiles(w.context->preferences()).size(), 2);
    QTRY_VERIFY(w.focusedName().startsWith("profileCard"));
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.currentAs<SettingsScreen>());
}

QTEST_MAIN(TestSettingsView)
#include "tst_settings_view.moc"
