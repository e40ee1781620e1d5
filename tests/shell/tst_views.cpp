// Every view and dialog of the module loads, every screen opens through the
// routes, and the back rule of each screen holds for Escape and for every
// back control it shows, on the desktop and on a television.
#include "browse/dashboard_screen.h"
#include "browse/vod_download.h"
#include "profiles/personalization.h"
#include "profiles/profile_edit.h"
#include "profiles/startup_decider.h"
#include "profiles/welcome_screen.h"
#include "settings/backup_question.h"
#include "settings/settings_screen.h"
#include "shell/application.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "ui/app_dialogs.h"
#include "ui/dialog_host.h"
#include "ui/file_pick.h"
#include "ui/navigator.h"
#include "ui/pin_prompt.h"
#include "ui/screen.h"
#include "ui/tv_input.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <functional>

using namespace korvala;

namespace {

// A dialog whose view is not in the module.
class MissingViewState : public DialogState {
    Q_OBJECT
public:
    using Result = bool;
    // The view path names no file in the module. This state exists only so that show() fails to
    // load a view.
    QString view() const override { return QStringLiteral("ui/NoSuchDialog.qml"); }
    // Never reached in a successful run: the failure test expects no value at all.
    std::optional<bool> result() const { return true; }
};

QString fixtureFileAddress() {
    // A local file address loads the fixture playlist without the lab server.
    return QUrl::fromLocalFile(test::fixturePath("m3u/small.m3u")).toString();
}

ProfileRecord profile(const QString& url, const QString& pin = {}) {
    // Only the address and the PIN are set; every other field of the record is left empty.
    return ProfileRecord{"P", url, {}, {}, pin, {}};
}

// The screen on top and the open dialogs, in words a failure message can show.
QString where(const test::AppWindow& w) {
    Screen* s = w.nav()->current();
    // The namespace prefix is removed so the result compares directly with the rows' outcome
    // strings. For example, "DashboardScreen depth 1 + ui/ConfirmDialog.qml".
    QString text = s ? QString::fromLatin1(s->metaObject()->className()).remove("korvala::") : "none";
    text += QStringLiteral(" depth %1").arg(w.nav()->depth());
    for (int id : w.context->dialogs()->openIds())
        text += " + " + w.context->dialogs()->componentOf(id);
    return text;
}

} // namespace

class TestViews : public QObject {
    Q_OBJECT
private slots:
    void everyQmlFileCompiles();
    void everyDialogOpensInTheRealLayer();
    void aViewThatFailsIsAnErrorNotADismissal();
    void everyScreenOpensThroughTheRoutes();
    void backRule_data();
    void backRule();
};

void TestViews::everyQmlFileCompiles() {
    test::AppFixture f;
    QQmlEngine engine;
    // The engine gets the fixture's context, so files that use the app's context objects can
    // resolve them while compiling.
    prepareEngine(&engine, f.context.get());
    int count = 0;
    QDirIterator it(QStringLiteral(":/qt/qml/Korvala"), {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path));
        QVERIFY2(component.status() == QQmlComponent::Ready,
                 qPrintable(path + ": " + component.errorString()));
        ++count;
    }
    // A floor on the count catches a wrong resource path, which would otherwise run the loop zero
    // times and pass.
    QVERIFY(count > 30);
}

// Shows state through the real dialog layer: the view comes up (the dialog
// stays open, no "[Dialog]" line), and a dismissal yields nothing, not a failure.
template <class S> void showAndDismiss(test::AppWindow& w, S* state) {
    const QString view = state->view();
    test::LogCapture log;
    DialogHost* host = w.context->dialogs();
    auto task = host->show(state);
    // After 50 ms the view has had time to load. A task already ready means the dialog failed or
    // closed by itself, so the log is printed with the failure.
    QTest::qWait(50);
    QVERIFY2(!task.isReady(), qPrintable(view + ": " + log.lines().join('\n') + log.warnings().join('\n')));
    QCOMPARE(host->openCount(), 1);
    host->dismissAll();
    // The task is awaited only after dismissAll(). A dismissal must resolve it with no value and
    // no error.
    const DialogResult<typename S::Result> result = QCoro::waitFor(std::move(task));
    QVERIFY2(!result.failed(), qPrintable(view + ": " + result.error()));
    QVERIFY(!result.has_value());
    QCOMPARE(host->openCount(), 0);
    // "[Dialog]" is the prefix the host logs when a view cannot open, as the failure test below
    // counts.
    QVERIFY2(log.matching("^\\[Dialog\\]").isEmpty(), log.describe());
    // Only warnings coming from the module's own QML files fail the check; other warnings are let
    // through.
    QVERIFY2(log.warnings().filter("qrc:/qt/qml/Korvala/").isEmpty(), qPrintable(log.warnings().join('\n')));
}

void TestViews::everyDialogOpensInTheRealLayer() {
    test::AppWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    // Each dialog state is shown once through the real host. The text entry appears twice, once
    // with its default view and once with setView(), and the file pick once bare and once with
    // options.
    showAndDismiss(w, new ConfirmState({"t", "x", "y", "n", true, false}));
    showAndDismiss(w, new PinPrompt("PIN"));
    showAndDismiss(w, new TextEntryState("label", "text", true, false));
    auto* single = new TextEntryState({}, {}, true, false);
    single->setView("profiles/SingleStreamSheet.qml");
    showAndDismiss(w, single);
    showAndDismiss(w, new PersonalizationState(w.context, {}));
    showAndDismiss(w, new FilePickState);
    showAndDismiss(w, new FilePickState({"t", {"JSON (*.json)"}, true, "json"}));
    showAndDismiss(w, new BackupQuestionState({"t", "x", "r", "m", "c"}));
    // The profile editor gets a hashed PIN, so its view opens with a PIN already set.
    showAndDismiss(w, new ProfileEditState(w.context, profile("http://127.0.0.1:9/a.m3u", _hashPin("1234"))));
}

void TestViews::aViewThatFailsIsAnErrorNotADismissal() {
    test::AppWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    test::LogCapture log;
    // Nothing dismisses this dialog. The awaited task must end on its own, as a failure with a
    // message, because the view cannot load.
    const DialogResult<bool> result = QCoro::waitFor(w.context->dialogs()->show(new MissingViewState));
    QVERIFY(result.failed());
    QVERIFY(!result.has_value());
    QVERIFY(!result.error().isEmpty());
    // Exactly one "[Dialog]" log line names the missing view, and nothing is left open afterwards.
    QCOMPARE(log.matching("^\\[Dialog\\] ui/NoSuchDialog.qml açılamadı: ").size(), 1);
    QCOMPARE(w.context->dialogs()->openCount(), 0);
}

void TestViews::everyScreenOpensThroughTheRoutes() {
    test::AppWindow w({profile(fixtureFileAddress())}, fixtureFileAddress());
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY(w.currentAs<DashboardScreen>());
    Routes& routes = w.context->routes();
    const Catalogue catalogue = w.currentAs<DashboardScreen>()->catalogue();
    // Each entry is opened on top of whatever the previous one left, not from a fresh window. The
    // expected name is the class of the screen on top afterwards.
    const QList<std::pair<QString, std::function<void()>>> opens{
        {"WelcomeScreen", [&] { routes.openEditor({}, Routes::Placement::Push); }},
        {"WelcomeScreen", [&] { routes.openEditor(fixtureFileAddress(), Routes::Placement::Push); }},
        {"DashboardScreen", [&] { routes.openDashboard(fixtureFileAddress(), Routes::Placement::Push); }},
        {"MainContentScreen", [&] { routes.openBrowser(catalogue, BrowseMode::Favourites); }},
        {"FullscreenPlayerScreen", [&] { routes.openPlayer(catalogue.channels, 0, 0, {}); }},
        {"MultiViewScreen", [&] { routes.openMultiView(catalogue); }},
        {"GlobalSearchScreen", [&] { routes.openSearch(catalogue); }},
        {"SettingsScreen", [&] { routes.openSettings(); }},
        {"AccountScreen", [&] { routes.openAccount(Routes::Placement::Push); }},
        {"QrSetupScreen", [&] { routes.openQrSetup(); }},
        {"PlayerSettingsScreen", [&] { routes.openPlayerSettings(); }},
        {"EpgSettingsScreen", [&] { routes.openEpgSettings(); }},
        {"LanguageScreen", [&] { routes.openLanguage(); }},
        {"EpgGuideScreen", [&] { routes.openGuide("trt1.tr", "TRT 1", {}); }},
        {"DownloadsScreen", [&] { routes.openDownloads(); }},
        {"StartupDecider", [&] { routes.openStartup(); }},
    };
    auto* stack = w.view.rootObject()->findChild<QQuickItem*>("screenStack");
    QVERIFY(stack);
    for (const auto& [name, open] : opens) {
        test::LogCapture log;
        open();
        // The first word of where() is the top screen's class name.
        QCOMPARE(where(w).section(' ', 0, 0), name);
        auto* page = stack->property("currentItem").value<QQuickItem*>();
        QVERIFY2(page, qPrintable(name));
        // The page shown by "screenStack" must carry the navigator's current Screen as its
        // "screen" property, which ties the view to the navigator's state.
        QCOMPARE(page->property("screen").value<QObject*>(), w.nav()->current());
        QVERIFY2(log.warnings().filter("qrc:/qt/qml/Korvala/").isEmpty(),
                 qPrintable(log.warnings().join('\n')));
    }
}

void TestViews::backRule_data() {
    // How a row sets the window up, what back must lead to, and the back
    // controls the screen shows (each must do the same as Escape).
    QTest::addColumn<bool>("tv");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("controls");
    // The values double as "setup" codes that backRule switches on. Chooser is 0 and
    // DashboardError is 4, which backRule also tests directly.
    enum {
        Chooser,
        EditorNew,
        EditorOnTop,
        EditorAlone,
        DashboardError,
        DashboardMain,
        Settings,
        QrSetup,
        SettingsPage,
        AccountAlone,
        Guide,
        Search
    };
    for (bool tv : {false, true}) {
        const char* form = tv ? "television" : "desktop";
        QTest::addRow("%s: chooser", form) << tv << int(Chooser) << "question" << QStringList{};
        QTest::addRow("%s: editor of a first start", form)
            << tv << int(EditorNew) << "question" << QStringList{};
        QTest::addRow("%s: editor on top of a screen", form)
            << tv << int(EditorOnTop) << "DashboardScreen depth 1" << QStringList{"editorBack"};
        QTest::addRow("%s: editor in a dashboard's place", form)
            << tv << int(EditorAlone) << "DashboardScreen depth 1" << QStringList{"editorBack"};
        // On a television the error view shows a different back control than on the desktop.
        QTest::addRow("%s: dashboard that failed to load", form)
            << tv << int(DashboardError) << "WelcomeScreen depth 1"
            << QStringList{tv ? "errorTvBack" : "errorBack"};
        // "question" means back must leave the screen as it was and open a confirmation dialog
        // over it.
        QTest::addRow("%s: dashboard", form) << tv << int(DashboardMain) << "question" << QStringList{};
        QTest::addRow("%s: settings hub", form)
            << tv << int(Settings) << "DashboardScreen depth 1" << QStringList{"settingsBack"};
        QTest::addRow("%s: QR set-up from the editor", form)
            << tv << int(QrSetup) << "WelcomeScreen depth 1" << QStringList{"qrBack"};
        // Each page of the hub (its tile index) returns to the hub.
        const QStringList pages{"accountBack", "playerSettingsBack", "epgSettingsBack", "languageBack"};
        const char* pageNames[] = {"account", "player settings", "guide settings", "language"};
        // The page index is packed above 100. Player settings becomes 8 + 100 × 1 = 108; backRule
        // takes 108 % 100 = 8 for the case and 108 / 100 = 1 for the tile.
        for (int page = 0; page < pages.size(); ++page) {
            QTest::addRow("%s: %s from the settings hub", form, pageNames[page])
                << tv << int(SettingsPage) + 100 * page << "SettingsScreen depth 2"
                << QStringList{pages.at(page)};
        }
        QTest::addRow("%s: account in a dashboard's place", form)
            << tv << int(AccountAlone) << "question" << QStringList{"accountBack"};
        QTest::addRow("%s: a channel's guide", form)
            << tv << int(Guide) << "DashboardScreen depth 1" << QStringList{"guideBack"};
        QTest::addRow("%s: search", form)
            << tv << int(Search) << "DashboardScreen depth 1" << QStringList{"searchBack"};
    }
}

void TestViews::backRule() {
    QFETCH(bool, tv);
    QFETCH(int, setup);
    QFETCH(QString, outcome);
    QFETCH(QStringList, controls);
    const QString loads = fixtureFileAddress();
    const QString fails = test::LabServer::refusingAddress("/list.m3u").toString();

    // One run per way of going back: Escape, then each control.
    QStringList ways{"Escape"};
    ways << controls;
    // Each way of going back gets a fresh window, so one way's result cannot affect the next.
    for (const QString& way : ways) {
        AppOptions options;
        options.tvMode = tv;
        const bool chooser = setup == 0;
        // Only the chooser row gives the profile a PIN, and it is the row that waits for
        // StartupDecider. The DashboardError row points at an address that refuses, so its
        // dashboard ends in the error view.
        test::AppWindow w({profile(setup == 4 ? fails : loads, chooser ? _hashPin("1234") : QString())},
                          setup == 4 ? fails : loads, options);
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        Routes& routes = w.context->routes();
        // The % 100 removes the page index of settings-page rows. Rows 10 and 11 are compared
        // whole below, which works because they carry no page index.
        switch (setup % 100) {
        case 0:
            QTRY_VERIFY(w.currentAs<StartupDecider>());
            break;
        case 1:
            routes.openEditor({}, Routes::Placement::Reset);
            break;
        case 2:
            QTRY_VERIFY(w.currentAs<DashboardScreen>());
            routes.openEditor(loads, Routes::Placement::Push);
            break;
        case 3:
            routes.openEditor(loads, Routes::Placement::Reset);
            break;
        case 4:
            QTRY_VERIFY(w.currentAs<DashboardScreen>());
            QTRY_COMPARE_WITH_TIMEOUT(int(w.currentAs<DashboardScreen>()->viewState()),
                                      int(DashboardScreen::ErrorView), 20000);
            break;
        case 5:
        case 6:
        case 8:
        case 10:
        case 11:
            QTRY_VERIFY(w.currentAs<DashboardScreen>());
            QTRY_COMPARE_WITH_TIMEOUT(int(w.currentAs<DashboardScreen>()->viewState()),
                                      int(DashboardScreen::MainView), 20000);
            // Case 8 first opens the hub and then a tile, so back from the tile is expected to
            // land on "SettingsScreen depth 2".
            if (setup % 100 == 6 || setup % 100 == 8)
                routes.openSettings();
            if (setup % 100 == 8)
                w.currentAs<SettingsScreen>()->openTile(setup / 100);
            if (setup == 10)
                routes.openGuide("trt1.tr", "TRT 1", {});
            if (setup == 11)
                routes.openSearch(w.currentAs<DashboardScreen>()->catalogue());
            break;
        case 9:
            QTRY_VERIFY(w.currentAs<DashboardScreen>());
            routes.openAccount(Routes::Placement::Replace);
            break;
        case 7:
            routes.openEditor({}, Routes::Placement::Reset);
            routes.openQrSetup();
            // The QR screen is pressed only after it stops being busy.
            QTRY_VERIFY(!w.nav()->current()->busy());
            break;
        }
        QTest::qWait(50);
        // The state before back is recorded, because a "question" outcome is this same state plus
        // the confirmation dialog.
        const QString before = where(w);
        if (way == "Escape") {
            w.key(Qt::Key_Escape);
        } else {
            QQuickItem* control = w.item(way);
            QVERIFY2(control && control->isVisible(), qPrintable(way));
            // The control is focused and then Return is pressed, the same keyboard activation a
            // remote gives, rather than a mouse click.
            control->forceActiveFocus();
            w.key(Qt::Key_Return);
        }
        const QString expected = outcome == "question" ? before + " + ui/ConfirmDialog.qml" : outcome;
        QTRY_COMPARE(where(w), expected);
    }
}

QTEST_MAIN(TestViews)
#include "tst_views.moc"
