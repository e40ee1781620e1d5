#pragma once

#include "profiles/profile_store.h"
#include "support/fake_player.h"
#include "support/stored_profiles.h"
#include "support/testsupport.h"
#include "ui/app_context.h"

#include <QQuickView>
#include <QStringList>

#include <functional>
#include <memory>

class QQuickItem;

namespace korvala {
class DialogState;
class MainContentScreen;
class Screen;
} // namespace korvala

namespace korvala::test {

// Waits until every operation the screen started has ended.
bool waitIdle(Screen* screen, int timeoutMs = 10000);

// A context with the shell's routes on a temporary data folder, without a
// window. Dialogs stay open until the test answers them: set `answer`, which
// sees each dialog's state as it opens.
class AppFixture {
public:
    explicit AppFixture(AppOptions options = {}, const QList<ProfileRecord>& profiles = {},
                        const QString& active = {});
    ~AppFixture();

    Navigator* nav() const { return context->navigator(); }
    DialogHost* dialogs() const { return context->dialogs(); }
    Preferences& prefs() const { return context->preferences(); }
    template <class T> T* currentAs() const { return nav()->currentAs<T>(); }
    QString currentName() const;
    QList<ProfileRecord> storedProfiles() const { return readProfiles(prefs()); }

    TempDataDir dir;
    std::unique_ptr<AppContext> context;
    QStringList shown;  // file names of the dialog views, in the order they opened
    QStringList snacks; // snack bar texts
    std::function<void(DialogState*)> answer;
    FakePlayerFactory* players = nullptr; // owned by the context
};

// The real interface in a real window, started the way the program starts.
class AppWindow {
public:
    // seed, when given, stores more before the program starts (a history, a language...).
    explicit AppWindow(const QList<ProfileRecord>& profiles = {}, const QString& active = {},
                       AppOptions options = {}, const std::function<void(Preferences&)>& seed = {});

    QQuickItem* item(const QString& name) const;
    QString text(const QString& name) const;
    QString focusedName() const;
    void type(const QString& text);
    void key(Qt::Key key, int times = 1);
    void screenshot(const QString& name);
    // From the dashboard (waited for) through one of its tiles ("liveTile",
    // "movieTile", "seriesTile", "favouritesButton") by keys, to the browser
    // with its work done and the categories focused; null when it did not get there.
    MainContentScreen* openFromDashboard(const QString& tile, int timeoutMs = 30000);
    // Waits until the named item is shown in full (its fade-in over); false
    // after timeoutMs.
    bool waitShown(const QString& name, int timeoutMs = 5000) const;
    // Leaves the full-screen player as a desktop user does: a click on the
    // picture shows the overlays, then a click on their back button. (Back
    // with the overlays shown opens the category panel when there is one.)
    void leavePlayer();
    Navigator* nav() const { return context->navigator(); }
    template <class T> T* currentAs() const { return nav()->currentAs<T>(); }

    TempDataDir dir;
    QQuickView view;
    AppContext* context = nullptr;
};

} // namespace korvala::test
