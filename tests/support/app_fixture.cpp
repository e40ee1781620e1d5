/*
 * Builds two test harnesses on a temporary data folder: AppFixture, an application context without
 * a window whose player factory makes fake players and whose dialog and snack bar requests are
 * recorded, and AppWindow, the program started through createApplication in a real view that tests
 * drive with keys and mouse clicks. Both write any given profiles (and, for AppWindow, seeded
 * preferences) into the folder before the program is created from it, so the order of steps in the
 * constructors matters. The AppWindow helpers poll with QTest::qWaitFor, which keeps the event
 * loop running while the interface loads, animates and finishes its work.
 */
#include "support/app_fixture.h"

#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "shell/application.h"
#include "shell/shell_routes.h"
#include "ui/dialog_host.h"
#include "ui/screen.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace korvala::test {

bool waitIdle(Screen* screen, int timeoutMs) {
    // qWaitFor processes events between checks so the screen's work can finish; the result is
    // false when the screen is still busy after timeoutMs.
    return QTest::qWaitFor([screen] { return !screen->busy(); }, timeoutMs);
}

AppFixture::AppFixture(AppOptions options, const QList<ProfileRecord>& profiles, const QString& active) {
    // Profiles go to disk before the context is made from the folder; with neither profiles nor an
    // active name nothing is written.
    if (!profiles.isEmpty() || !active.isEmpty())
        storeProfiles(dir.path(), profiles, active);
    options.dataDir = dir.path();
    if (options.qrListenAddress.isEmpty())
        options.qrListenAddress = QStringLiteral("127.0.0.1"); // servers of tests listen there only
    context = std::make_unique<AppContext>(options);
    context->setRoutes(std::make_unique<ShellRoutes>(context.get()));
    // The factory is handed to the context, which then owns it; players keeps a raw pointer that
    // is valid only while context lives.
    auto factory = std::make_unique<FakePlayerFactory>();
    players = factory.get();
    context->setPlayerFactory(std::move(factory));
    DialogHost* host = context->dialogs();
    QObject::connect(host, &DialogHost::snackBarRequested, host,
                     [this](const QString& t, bool) { snacks << t; });
    QObject::connect(host, &DialogHost::openRequested, host,
                     [this](int, const QUrl& view, DialogState* state) {
                         // Only the file name is kept, e.g. a view at ".../Confirm.qml" is logged
                         // as "Confirm.qml".
                         shown << view.fileName();
                         // With answer unset nothing touches the state, so the dialog stays as it
                         // opened.
                         if (answer)
                             answer(state);
                     });
}

AppFixture::~AppFixture() {
    // A screen closed just before (its deletion queued) still needs the
    // context as it goes: a player saves its position.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    context.reset();
}

QString AppFixture::currentName() const {
    Screen* s = nav()->current();
    // Strips the namespace prefix from the meta-object's class name, e.g.
    // "korvala::DashboardScreen" becomes "DashboardScreen"; with no current screen the result is
    // empty.
    return s ? QString::fromLatin1(s->metaObject()->className()).remove(QStringLiteral("korvala::"))
             : QString();
}

AppWindow::AppWindow(const QList<ProfileRecord>& profiles, const QString& active, AppOptions options,
                     const std::function<void(Preferences&)>& seed) {
    if (!profiles.isEmpty() || !active.isEmpty())
        storeProfiles(dir.path(), profiles, active);
    // The seed writes into the same folder and is flushed here, so its values are on disk before
    // createApplication is called.
    if (seed) {
        Preferences prefs(dir.path());
        seed(prefs);
        prefs.flush();
    }
    // A fixed size gives every run the same window, so screenshots and click points derived from
    // width and height match between runs.
    view.setGeometry(10, 10, 1280, 720);
    options.dataDir = dir.path();
    if (options.qrListenAddress.isEmpty())
        options.qrListenAddress = QStringLiteral("127.0.0.1");
    // Test machines have no sound card: mpv plays to no device, at normal speed.
    if (options.audioOutput.isEmpty())
        options.audioOutput = "null";
    // AppWindow keeps only a plain pointer and never deletes the context it gets back.
    context = createApplication(&view, options);
    view.show();
}

QQuickItem* AppWindow::item(const QString& name) const {
    return findItem(view.contentItem(), name);
}

QString AppWindow::text(const QString& name) const {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString();
}

QString AppWindow::focusedName() const {
    QQuickItem* f = view.activeFocusItem();
    return f ? f->objectName() : QString();
}

void AppWindow::type(const QString& text) {
    // Each character is sent as a Latin-1 key click, so this suits plain ASCII text.
    for (const QChar c : text)
        QTest::keyClick(&view, c.toLatin1());
}

void AppWindow::key(Qt::Key k, int times) {
    for (int i = 0; i < times; ++i) {
        // Remote and media keys carry no text (QTest knows no character for them).
        if (k >= Qt::Key_Super_L && k != Qt::Key_unknown)
            QTest::sendKeyEvent(QTest::Click, &view, k, QString(), Qt::NoModifier);
        else
            QTest::keyClick(&view, k);
    }
}

void AppWindow::leavePlayer() {
    auto* player = currentAs<FullscreenPlayerScreen>();
    QVERIFY(player);
    // A click centred horizontally at a third of the height lands on the picture; it is sent only
    // when the overlays are hidden.
    if (!player->overlaysVisible())
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(view.width() / 2, view.height() / 3));
    QTRY_VERIFY(player->overlaysVisible());
    QQuickItem* back = nullptr;
    // The assignment inside the condition keeps the pointer; the wait lasts until the button is
    // visible and fully faded in, so the click does not land during its animation.
    QTRY_VERIFY((back = item(QStringLiteral("backButton"))) && back->isVisible() && back->opacity() == 1.0);
    // The centre is mapped to scene coordinates, which for the view's content item are window
    // coordinates.
    const QPointF centre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    QTRY_VERIFY(!currentAs<FullscreenPlayerScreen>());
}

MainContentScreen* AppWindow::openFromDashboard(const QString& tile, int timeoutMs) {
    // Both the dashboard screen and its main item must appear; either missing within timeoutMs
    // gives null.
    if (!QTest::qWaitFor(
            [&] { return currentAs<DashboardScreen>() && item(QStringLiteral("dashboardMain")); }, timeoutMs))
        return nullptr;
    QQuickItem* control = item(tile);
    if (!control)
        return nullptr;
    // Focus is forced onto the tile so Return activates it as a remote would.
    control->forceActiveFocus();
    key(Qt::Key_Return);
    MainContentScreen* browser = nullptr;
    const bool there = QTest::qWaitFor(
        [&] {
            browser = currentAs<MainContentScreen>();
            // The browser counts as arrived only when it exists, its work has ended and some item
            // holds active focus; the lambda stores the last browser it saw.
            return browser && !browser->busy() && !focusedName().isEmpty();
        },
        timeoutMs);
    // timeoutMs applies to each of the two waits separately, so the whole call can take up to
    // twice timeoutMs.
    return there ? browser : nullptr;
}

bool AppWindow::waitShown(const QString& name, int timeoutMs) const {
    return QTest::qWaitFor(
        [&] {
            QQuickItem* i = item(name);
            return i && i->isVisible() && i->opacity() == 1.0;
        },
        timeoutMs);
}

void AppWindow::screenshot(const QString& name) {
    QTest::qWait(250); // let animations settle
    // QVERIFY fails the test when the image cannot be saved, e.g. when screenshotDir() does not
    // exist.
    QVERIFY(view.grabWindow().save(screenshotDir() + "/" + name));
}

} // namespace korvala::test
