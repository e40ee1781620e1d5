// Organising the browser's lists in a real window, by keys only: a category
// hidden, another moved to the top, a channel hidden; the choices still hold
// after leaving and coming back and after a refresh that adds a category and
// renames the hidden channel; "show hidden" lists them to bring back; the
// multi-view's picker leaves them out. Screenshots for a person.
#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "catalogue/channel_organisation.h"
#include "platform/preferences.h"
#include "playback/favourites.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/watch_history.h"
#include "profiles/profile_store.h"
#include "session/profile_session.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korvala;

namespace {

// Addresses nobody answers: the organisation needs no stream, and a preview
// that fails changes nothing here.
QByteArray playlist(const QList<std::array<const char*, 3>>& channels) {
    // Each triple is read as category, display name and tvg-id, in that order, and becomes one
    // EXTINF line followed by its address; only a non-empty id is of any use to the tests below.
    QByteArray text = "#EXTM3U\n";
    int n = 0;
    for (const auto& [category, name, tvgId] : channels) {
        text +=
            QByteArray("#EXTINF:-1 tvg-id=\"") + tvgId + "\" group-title=\"" + category + "\"," + name + "\n";
        // The pre-increment numbers the addresses from 1, so the third channel of a list is
        // fetched from /live/3.ts.
        text += "http://127.0.0.1:9/live/" + QByteArray::number(++n) + ".ts\n";
    }
    return text;
}

// Lists the category model's keys in row order and marks a hidden row with a leading "-", so a
// hidden HABER would read "-HABER"; a hidden category that the model leaves out does not appear at
// all.
QStringList categoryKeys(const MainContentScreen* browser) {
    QStringList keys;
    for (const CategoryListModel::Row& row : browser->categoryModel()->rows())
        keys << (row.hidden ? QStringLiteral("-") : QString()) + row.key;
    return keys;
}

// Starts the app with one profile whose playlist is profileUrl; seed, when given, is handed on to
// the fixture with its Preferences, which is how the favourites tests store favourites before the
// window opens.
struct Window : test::AppWindow {
    explicit Window(const QString& profileUrl, const std::function<void(Preferences&)>& seed = {})
        : test::AppWindow({ProfileRecord{"Liste", profileUrl, "58163", "FFC107", "", {}}}, profileUrl, {},
                          seed) {}
    // Null while the current screen is not a browser, which is why the helpers below wait on it
    // with QTRY_VERIFY.
    MainContentScreen* browser() const { return currentAs<MainContentScreen>(); }
    // Activates control on the dashboard with Return; the default opens the live browser, and
    // "favouritesButton" opens the favourites in the same screen type.
    void openLive(const QString& control = QStringLiteral("liveTile")) {
        QTRY_VERIFY(currentAs<DashboardScreen>() && item("dashboardMain"));
        item(control)->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(browser());
        QTRY_VERIFY(!browser()->busy());
        // The key steps that follow assume the focus starts on a category row, so the helper waits
        // for it after the browser stops being busy.
        QTRY_VERIFY(focusedName().startsWith("category"));
    }
    // The menu of the focused row, then the item of that label by Down and Enter.
    void choose(const QString& label) {
        // Opens the context menu of whatever row holds the focus; the menu has to be open and its
        // first item focused before Down is counted.
        key(Qt::Key_Menu);
        QTRY_VERIFY(menuOpen());
        QTRY_COMPARE(focusedName(), "organiseItem0");
        // At most eight steps: a label further down, or one the menu does not offer, fails at the
        // comparison below instead of looping.
        for (int i = 0; i < 8 && focusedLabel() != label; ++i)
            key(Qt::Key_Down);
        QCOMPARE(focusedLabel(), label);
        key(Qt::Key_Return);
        // Waiting for the menu to close and the browser to go idle lets the caller check the
        // applied change at once.
        QTRY_VERIFY(!menuOpen());
        QTRY_VERIFY(!browser()->busy());
    }
    // The menu is a popup: its list is in the window's overlay while it is open.
    bool menuOpen() const {
        // False when the list item cannot be found as well as when it is hidden.
        QQuickItem* list = item("organiseMenuList");
        return list && list->isVisible();
    }
    // Reads the label as the first non-empty "text" among the focused row's direct children, in
    // child order; empty when nothing is focused or no child has text.
    QString focusedLabel() const {
        QQuickItem* row = item(focusedName());
        for (QQuickItem* child : row ? row->childItems() : QList<QQuickItem*>{}) {
            const QString t = child->property("text").toString();
            if (!t.isEmpty())
                return t;
        }
        return {};
    }
};

} // namespace

// The live-channel test uses the shared lab server started once in initTestCase, and the
// favourites tests read their playlist from it; the organising test uses a local file it rewrites.
class TestOrganisationView : public QObject {
    Q_OBJECT
private slots:
    // Every test that reads from the lab needs it running, so a failed start stops the whole run
    // with the server's reason.
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }

    // The lab's list has no tvg-chno: its live channels are numbered in
    // order. 1 2 in the player plays the twelfth; R returns to the first.
    void numberKeysAndPreviousChannel() {
        // The lab's small list supplies at least twelve live channels; the check below guards
        // index 11.
        Window w(m_lab.http("/m3u/small.m3u").toString());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.openLive();
        // Live entries in catalogue order: with no tvg-chno, the number typed in the player is the
        // position here plus one, so 12 maps to live.at(11).
        QList<ChannelEntry> live;
        for (const ChannelEntry& e : w.context->session().catalogue().channels) {
            if (e.type() == u"Live")
                live << e;
        }
        QVERIFY(live.size() >= 12);
        w.key(Qt::Key_Right);
        QTRY_VERIFY(w.focusedName().startsWith("channel"));
        w.screenshot("organise_live_numbers.png");
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
        FullscreenPlayerScreen* player = w.currentAs<FullscreenPlayerScreen>();
        const ChannelEntry first = player->currentEntry();
        // The first channel must show a picture before digits are typed, since switching is
        // checked against it.
        QTRY_VERIFY_WITH_TIMEOUT(player->hasPicture(), 20000);
        w.key(Qt::Key_1);
        w.key(Qt::Key_2);
        // Two digits show a pending entry with a trailing underscore; no Return follows, and the
        // switch to channel 12 is expected within five seconds regardless.
        QCOMPARE(w.text("numberEntryText"), "12_");
        w.screenshot("player_number_entry.png");
        QTRY_COMPARE_WITH_TIMEOUT(player->currentEntry().url(), live.at(11).url(), 5000);
        QCOMPARE(player->channelNumber(), 12);
        // After the switch the number overlay hides itself.
        QTRY_VERIFY(!w.item("numberEntry")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(player->hasPicture(), 20000);
        w.screenshot("player_channel_12.png");
        // R swaps between the current and the previous channel: once back to the first channel,
        // again to channel 12.
        w.key(Qt::Key_R);
        QTRY_COMPARE(player->currentEntry().url(), first.url());
        w.key(Qt::Key_R);
        QTRY_COMPARE(player->currentEntry().url(), live.at(11).url());
        // A number without a channel says so.
        w.key(Qt::Key_9);
        w.key(Qt::Key_9);
        // Return ends the entry "99" at once; with fewer than 99 live channels the player shows a
        // message and keeps playing channel 12, as checked below.
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.text("numberEntryText"), "99 numaralı kanal yok");
        w.screenshot("player_number_unknown.png");
        QCOMPARE(player->currentEntry().url(), live.at(11).url());
    }

    // One profile whose playlist is a local file, rewritten between openings so that a refresh
    // sees new content while the organising choices live in the preferences.
    void hideMoveLeaveRefreshBringBack() {
        // The directory and the playlist in it are removed when the test returns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("liste.m3u"));
        // Truncate makes the second write replace the first list instead of appending to it.
        const auto write = [&path](const QByteArray& text) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        // Only TRT 1 has a tvg-id; the refresh below renames it but keeps the id, and the test
        // expects it to be still hidden afterwards.
        write(playlist({{"ULUSAL", "TRT 1", "trt1.tr"},
                        {"ULUSAL", "Kanal D", ""},
                        {"HABER", "NTV", ""},
                        {"SPOR", "Spor 1", ""},
                        {"MÜZİK", "Kral Pop", ""}}));
        const QString url = QUrl::fromLocalFile(path).toString();
        Window w(url);
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.openLive();
        MainContentScreen* live = w.browser();
        // Categories appear in the order of their first channel in the file.
        QCOMPARE(categoryKeys(live), (QStringList{"ULUSAL", "HABER", "SPOR", "MÜZİK"}));

        // HABER hidden from its menu; the menu of a middle row offers every move.
        w.key(Qt::Key_Down);
        // Down from ULUSAL lands on HABER, a middle row; Escape must close its menu without moving
        // the focus off that row.
        QCOMPARE(w.focusedName(), "category1");
        w.key(Qt::Key_Menu);
        QTRY_VERIFY(w.menuOpen());
        w.screenshot("organise_menu.png");
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.menuOpen());
        QCOMPARE(w.focusedName(), "category1");
        w.choose("Kategoriyi gizle");
        // The hidden category is left out of the model entirely, not marked with "-".
        QCOMPARE(categoryKeys(live), (QStringList{"ULUSAL", "SPOR", "MÜZİK"}));

        // MÜZİK to the top; the focus follows it.
        qobject_cast<QQuickItem*>(w.item("category2"))->forceActiveFocus();
        // With HABER gone the rows are ULUSAL, SPOR, MÜZİK, so category2 is MÜZİK; the chosen item
        // moves it to row 0 and the focus goes with it.
        w.choose("En üste taşı");
        QCOMPARE(categoryKeys(live), (QStringList{"MÜZİK", "ULUSAL", "SPOR"}));
        QTRY_COMPARE(w.focusedName(), "category0");

        // TRT 1 hidden from the live list's menu.
        qobject_cast<QQuickItem*>(w.item("category1"))->forceActiveFocus();
        // Row 1 is now ULUSAL; Return selects it and Right reaches its first channel, TRT 1, whose
        // menu then hides it.
        w.key(Qt::Key_Return);
        QTRY_COMPARE(live->selectedCategory(), "ULUSAL");
        w.key(Qt::Key_Right);
        QTRY_COMPARE(w.focusedName(), "channel0");
        w.choose("Kanalı gizle");
        QCOMPARE(live->titleList(), QStringList{"Kanal D"});
        w.screenshot("organise_after.png");

        // Leave and come back.
        w.key(Qt::Key_Escape);
        // Back at the dashboard the old browser is gone, so the pointer is fetched again from the
        // new screen; the order and both hidden choices must have survived.
        w.openLive();
        live = w.browser();
        QCOMPARE(categoryKeys(live), (QStringList{"MÜZİK", "ULUSAL", "SPOR"}));
        live->selectCategory("ULUSAL");
        QCOMPARE(live->titleList(), QStringList{"Kanal D"});
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(w.currentAs<DashboardScreen>());

        // A refresh: a new category, TRT 1 renamed (same guide id), HABER gone.
        write(playlist({{"YENİ", "Yeni 1", ""},
                        {"ULUSAL", "TRT 1 HD", "trt1.tr"},
                        {"ULUSAL", "Kanal D", ""},
                        {"SPOR", "Spor 1", ""},
                        {"MÜZİK", "Kral Pop", ""}}));
        // The spy is made before the refresh so that a quick replacement is not missed; the load
        // may take up to 20 seconds.
        QSignalSpy replaced(&w.context->session(), &ProfileSession::catalogueReplaced);
        w.currentAs<DashboardScreen>()->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(replaced.count(), 1, 20000);
        w.openLive();
        live = w.browser();
        // YENİ is first in the new file but lands after the categories already ordered, and HABER
        // no longer appears because it is no longer in the file.
        QCOMPARE(categoryKeys(live), (QStringList{"MÜZİK", "ULUSAL", "SPOR", "YENİ"}));
        live->selectCategory("ULUSAL");
        QCOMPARE(live->titleList(), QStringList{"Kanal D"});

        // Show hidden: the renamed channel is listed, marked, and comes back.
        qobject_cast<QQuickItem*>(w.item("category0"))->forceActiveFocus();
        // The show-hidden item is taken from the menu of row 0, MÜZİK; it switches the browser's
        // showHidden flag, not a single category.
        w.choose("Gizlenenleri göster");
        QVERIFY(live->showHidden());
        // Selecting ULUSAL again reloads its channels so the hidden one is included; the list has
        // to be idle before it is read.
        live->selectCategory("ULUSAL");
        QTRY_VERIFY(!live->busy());
        // The renamed channel is found by its unchanged guide id, listed in its playlist place and
        // flagged by HiddenRole.
        QCOMPARE(live->titleList(), (QStringList{"TRT 1 HD", "Kanal D"}));
        QVERIFY(live->titleModel()->index(0).data(TitleListModel::HiddenRole).toBool());
        // Row 1 is ULUSAL, and its channel0 is TRT 1 HD, the one to bring back.
        qobject_cast<QQuickItem*>(w.item("category1"))->forceActiveFocus();
        w.key(Qt::Key_Right);
        QTRY_COMPARE(w.focusedName(), "channel0");
        w.screenshot("organise_show_hidden.png");
        w.choose("Kanalı geri getir");
        QVERIFY(!live->titleModel()->index(0).data(TitleListModel::HiddenRole).toBool());

        // What is stored: the profile's live part only.
        const QString hash = activeProfileHash(w.context->preferences(), w.context->scrambler());
        const ChannelOrganisation stored = loadOrganisation(w.context->preferences(), hash);
        QCOMPARE(stored.mode(BrowseMode::Live).categoryOrder,
                 (QStringList{"MÜZİK", "ULUSAL", "HABER", "SPOR"}));
        QVERIFY(stored.mode(BrowseMode::Live).hiddenCategories == QSet<QString>{"HABER"});
        QVERIFY(stored.mode(BrowseMode::Live).hiddenChannels.isEmpty());
        // The film part stays empty, since only the live lists were organised.
        QVERIFY(stored.mode(BrowseMode::Movie).isEmpty());
    }

    // Favourites moved by the menu keep their order in the stored list: back
    // in the browser, and after leaving and coming back.
    void favouritesMoved() {
        // The playlist only has to load; the favourites themselves come from the seed.
        const QString url = m_lab.http("/m3u/small.m3u").toString();
        QStringList names;
        // Stores three favourites in the order Bir, İki, Üç, each with an address nobody answers.
        Window w(url, [&names](Preferences& prefs) {
            for (const char* name : {"Bir", "İki", "Üç"}) {
                toggleFavourite(
                    prefs, ChannelEntry{{ChannelEntry::Field::Name, QString::fromUtf8(name)},
                                        {ChannelEntry::Field::Url,
                                         QStringLiteral("http://127.0.0.1:9/") + QString::fromUtf8(name)},
                                        {ChannelEntry::Field::Category, QStringLiteral("Genel")},
                                        {ChannelEntry::Field::Type, QStringLiteral("Live")}});
            }
        });
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.openLive("favouritesButton");
        MainContentScreen* favs = w.browser();
        QCOMPARE(favs->titleList(), (QStringList{"Bir", "İki", "Üç"}));
        // Favourites are shown as posters, so Right leaves the category column for poster0.
        w.key(Qt::Key_Right);
        QTRY_COMPARE(w.focusedName(), "poster0");
        qobject_cast<QQuickItem*>(w.item("poster2"))->forceActiveFocus();
        // Poster 2 is Üç; moving it to the top gives Üç, Bir, İki, and the focus follows it to
        // poster0.
        w.choose("En üste taşı");
        QCOMPARE(favs->titleList(), (QStringList{"Üç", "Bir", "İki"}));
        QTRY_COMPARE(w.focusedName(), "poster0");
        qobject_cast<QQuickItem*>(w.item("poster1"))->forceActiveFocus();
        // Poster 1 is now Bir; the chosen item moves it one place down, giving Üç, İki, Bir, with
        // the focus following it to poster2.
        w.choose("Aşağı taşı");
        QCOMPARE(favs->titleList(), (QStringList{"Üç", "İki", "Bir"}));
        QTRY_COMPARE(w.focusedName(), "poster2");
        w.screenshot("organise_favourites.png");
        w.key(Qt::Key_Escape);
        w.openLive("favouritesButton");
        QCOMPARE(w.browser()->titleList(), (QStringList{"Üç", "İki", "Bir"}));
        QStringList stored;
        // The stored favourites keep the order shown, not the order they were added in.
        for (const ChannelEntry& e : readFavourites(w.context->preferences()).entries)
            stored << e.name();
        QCOMPARE(stored, (QStringList{"Üç", "İki", "Bir"}));
    }

    // A favourite dragged with the mouse onto another poster takes its place:
    // the list shows the new order and the stored list holds it.
    void favouriteDraggedWithTheMouse() {
        // Four favourites this time, so the drag can be checked against a poster left in place
        // after it.
        const QString url = m_lab.http("/m3u/small.m3u").toString();
        Window w(url, [](Preferences& prefs) {
            for (const char* name : {"Bir", "İki", "Üç", "Dört"}) {
                toggleFavourite(
                    prefs, ChannelEntry{{ChannelEntry::Field::Name, QString::fromUtf8(name)},
                                        {ChannelEntry::Field::Url,
                                         QStringLiteral("http://127.0.0.1:9/") + QString::fromUtf8(name)},
                                        {ChannelEntry::Field::Category, QStringLiteral("Genel")},
                                        {ChannelEntry::Field::Type, QStringLiteral("Live")}});
            }
        });
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.openLive("favouritesButton");
        MainContentScreen* favs = w.browser();
        QCOMPARE(favs->titleList(), (QStringList{"Bir", "İki", "Üç", "Dört"}));
        // All four posters must be laid out and visible before their centres are measured.
        QTRY_VERIFY(w.item("poster3") && w.item("poster3")->isVisible());
        // Maps a poster's centre into scene coordinates, the coordinates the mouse events below
        // are given in for the view.
        const auto centre = [&w](const QString& name) {
            QQuickItem* poster = w.item(name);
            return poster->mapToScene(QPointF(poster->width() / 2, poster->height() / 2)).toPoint();
        };
        const QPoint from = centre("poster0");
        const QPoint to = centre("poster2");
        QTest::mousePress(&w.view, Qt::LeftButton, {}, from);
        // In steps, as a hand moves: the drag starts past the threshold.
        for (int step = 1; step <= 10; ++step) {
            // Ten equal steps; at step 10 the point is exactly the target, and the 10 ms pauses
            // let the drag begin once the movement passes the threshold.
            QTest::mouseMove(&w.view, from + (to - from) * step / 10);
            QTest::qWait(10);
        }
        QTest::mouseRelease(&w.view, Qt::LeftButton, {}, to);

        // Bir dropped on poster2 takes that place, and İki and Üç move up one each while Dört
        // stays last.
        const QStringList moved{"İki", "Üç", "Bir", "Dört"};
        QTRY_COMPARE(favs->titleList(), moved);
        QStringList shown;
        // The delegates' own titles are read as well, so the drawn posters, not only the model,
        // must show the new order.
        for (int i = 0; i < 4; ++i)
            shown << w.item("poster" + QString::number(i))->property("title").toString();
        QCOMPARE(shown, moved);
        QTRY_COMPARE(w.focusedName(), "poster2"); // the dragged one
        w.screenshot("organise_favourites_dragged.png");
        // Flushing writes the preferences to disk before the file is read back below.
        QVERIFY(w.context->preferences().flush());
        QStringList stored;
        for (const ChannelEntry& e : readFavourites(w.context->preferences()).entries)
            stored << e.name();
        QCOMPARE(stored, moved);
        // As written in the preferences file.
        QFile file(w.dir.file("preferences.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList inFile;
        // The file holds the favourites under "iptv_favorites" as a JSON string that itself
        // contains a JSON array, hence the two parses.
        const QJsonDocument favourites = QJsonDocument::fromJson(
            QJsonDocument::fromJson(file.readAll()).object().value("iptv_favorites").toString().toUtf8());
        for (const QJsonValue& v : favourites.array())
            inFile << v.toObject().value("name").toString();
        QCOMPARE(inFile, moved);
    }

private:
    test::LabServer m_lab;
};

QTEST_MAIN(TestOrganisationView)
#include "tst_organisation_view.moc"
