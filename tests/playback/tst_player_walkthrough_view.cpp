// Every key of the player's key map, every pointer action and every overlay,
// panel and control-bar button, walked through the real window with real
// libmpv on the lab: each case sets a state (film or live, overlays shown or
// hidden, a panel or menu open, fast forward or rewind, no player yet), sends
// real key or mouse events and checks what mpv itself reports (pause,
// time-pos, speed, volume, mute, sid, the address it plays), the picture's
// zoom and whether the key went on to move the focus.
//
// The window runs on a fixed clock: the overlay, rewind and indicator timers
// fire when the test moves it on, so a hidden overlay or a rewind tick is
// reached at once and exactly.
#include "guide/epg_service.h"
#include "platform/clock.h"
#include "playback/favourites.h"
#include "playback/fullscreen_player_screen.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/labserver.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/download_list.h"
#include "ui/routes.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <optional>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// Unlike the other test's helper, the category is chosen per entry, and an optional guide id is
// passed through.
ChannelEntry entry(const QString& name, const QString& type, const QString& url, const QString& category,
                   const QString& tvgId = {}) {
    return test::entry(name, type, category, url, tvgId);
}

// Film and TvFilm both open the two-film play list; TvFilm also turns on television mode. Live
// opens the three news channels at index 1, with the news and Spor categories.
enum class Stage { Film, Live, TvFilm };

// The state a case starts from.
enum Setup : unsigned {
    Hidden = 0,           // overlays hidden (the default)
    Shown = 1 << 0,       // overlays shown
    Paused = 1 << 1,      // the player paused
    FastForward = 1 << 2, // L pressed once: 2x
    Rewinding = 1 << 3,   // J pressed once
    // The category panel, opened by a click near the window's left edge.
    CategoryPanel = 1 << 4,
    ChannelPanel = 1 << 5,   // the category panel with a category's channels
    SpeedMenu = 1 << 6,      // the speed menu open (through its button)
    FocusFavourite = 1 << 7, // the favourite button holds the focus
    SleepRunning = 1 << 8,   // the sleep timer runs (15 minutes)
    Opening = 1 << 9,        // a zap just started (in the same player)
    Subtitled = 1 << 10,     // the English track shown
    Zoomed = 1 << 11,        // zoom 1.5
};

struct Input {
    enum Type { Key, Click, Press, Drag, Wheel, DoubleTap } type = Key;
    Qt::Key key = Qt::Key_unknown;
    QString item;   // Click: the item's object name
    double x = 0.5; // Press, Drag, Wheel, DoubleTap: fractions of the window
    double y = 0.5;
    double amount = 0; // Drag: vertical movement as a fraction of the height; Wheel: notches (+ away)
};

// Pointer inputs leave key at Key_unknown. Because of that, send's J and rewind step never runs
// for them.
Input make(Input::Type type, double x, double y, double amount = 0) {
    Input i;
    i.type = type;
    i.x = x;
    i.y = y;
    i.amount = amount;
    return i;
}
Input key(Qt::Key k) {
    Input i;
    i.key = k;
    return i;
}
Input click(const QString& name) {
    Input i;
    i.type = Input::Click;
    i.item = name;
    return i;
}
Input press(double x, double y) {
    return make(Input::Press, x, y);
}
// Every drag starts at 60 % of the height. For example, drag(0.7, -0.375) on a 720-high view
// starts at y 432 and ends 270 px higher.
Input drag(double x, double dy) {
    return make(Input::Drag, x, 0.6, dy);
}
// Sent at the top-left quarter point. In send, one notch is 120 units of vertical angle delta.
Input wheel(double notches) {
    return make(Input::Wheel, 0.25, 0.25, notches);
}
// Sent at 45 % of the height. The half of the width that x falls in decides whether the tap goes
// back or forward.
Input doubleTap(double x) {
    return make(Input::DoubleTap, x, 0.45);
}

// How check compares the position. Any: not checked. Same: within 0.5 s of before, after a 300 ms
// wait. Start: below 0.5 s. Back and Forward: within 0.75 s of before minus or plus seconds.
enum class Seek { Any, Same, Back, Forward, Start };

// An unset optional, an empty shows and false flags are not checked. Each case names only what it
// cares about.
struct Expect {
    std::optional<bool> paused;
    std::optional<double> speed;
    std::optional<int> volume;
    std::optional<bool> muted;
    Seek seek = Seek::Any;
    double seconds = 0;         // Back, Forward: by about this much
    std::optional<int> playing; // the play-list index whose address mpv plays
    std::optional<QString> sid; // "no", or a track's title
    std::optional<double> zoom;
    std::optional<bool> focusMoved;
    std::optional<bool> favourite; // the entry in the stored favourites
    QString shows;                 // an item that must be shown afterwards
    std::optional<int> downloads;  // at least this many rows in the downloads list afterwards
    // check returns as soon as the screen is gone; nothing else is checked.
    bool closes = false;           // the player screen is gone
    std::optional<bool> overlays;
    std::optional<bool> categoryPanel;
    std::optional<bool> channelPanel;
    std::optional<int> sleepMinutes;
    bool hidesAfterDelay = false; // the overlays hide 3 s later
};

// start applies only to film stages; prepare seeks there before the input. index is the entry
// prepare zaps to and waits for.
struct Case {
    const char* name;
    Stage stage;
    unsigned setup;
    Input input;
    Expect expect;
    double start = 20; // films: the position before the input
    int index = 0;     // the play-list index before the input
};

// Fields as designated initialisers would read, for g++ 12 without them mixed.
Expect paused(bool p) {
    Expect e;
    e.paused = p;
    return e;
}

// Built anew on each call. walk_data keys rows by position and walk rebuilds the list to fetch the
// case, so the order must not depend on anything that changes between calls.
QList<Case> cases() {
    QList<Case> out;
    auto add = [&out](const char* name, Stage stage, unsigned setup, Input input, Expect expect,
                      double start = 20, int index = 0) {
        out.append(Case{name, stage, setup, input, expect, start, index});
    };
    // Reused within each group. A field set for one case stays for the following adds until the
    // next Expect{} or paused() reset.
    Expect e;

    // --- Select, Enter, play/pause keys ---
    e = paused(true);
    e.seek = Seek::Any;
    e.overlays = true;
    add("Enter, hidden: pauses", Stage::Film, Hidden, key(Qt::Key_Return), e);
    // The keypad Enter reuses the expectation of the Return case above.
    add("Enter (keypad), hidden: pauses", Stage::Film, Hidden, key(Qt::Key_Enter), e);
    e = paused(false);
    e.overlays = true;
    add("Select, hidden, paused: plays", Stage::Film, Paused, key(Qt::Key_Select), e);
    e = paused(true);
    e.overlays = true;
    add("Play/Pause, shown: pauses", Stage::Film, Shown, key(Qt::Key_MediaTogglePlayPause), e);
    e = paused(false);
    e.speed = 1;
    // Both of these keep speed 1 and paused false.
    add("Enter during fast forward: 1x", Stage::Film, FastForward, key(Qt::Key_Return), e);
    add("Enter while rewinding: plays at 1x", Stage::Film, Rewinding, key(Qt::Key_Return), e);
    e = paused(false);
    e.favourite = true;
    // With the button shown and focused, Enter presses it: the favourite is stored and the film
    // keeps playing.
    add("Enter on the shown favourite button: the button, no pause", Stage::Film, Shown | FocusFavourite,
        key(Qt::Key_Return), e);
    e = paused(true);
    e.favourite = false;
    // With the overlays hidden, the focused button does not take Enter; the key pauses instead and
    // nothing is stored.
    add("Enter on the hidden favourite button: pauses, no favourite", Stage::Film, FocusFavourite,
        key(Qt::Key_Return), e);
    e = paused(false);
    e.overlays = true;
    add("Media Play, paused: plays", Stage::Film, Paused, key(Qt::Key_MediaPlay), e);
    e = paused(true);
    e.overlays = true;
    add("Media Pause: pauses", Stage::Film, Hidden, key(Qt::Key_MediaPause), e);
    add("Media Pause, live: pauses", Stage::Live, Hidden, key(Qt::Key_MediaPause), e, 0, 1);
    e = paused(true);
    e.playing = 2;
    // prepare's Opening has already sent Media Next from index 1, so the input lands while index 2
    // opens in the same player.
    add("Enter right after a zap: the next channel pauses", Stage::Live, Opening, key(Qt::Key_Return), e, 0,
        1);

    // --- S, L, J ---
    e = Expect{};
    e.shows = "subtitleMenuItem0";
    e.paused = false;
    add("S, film: subtitle menu", Stage::Film, Hidden, key(Qt::Key_S), e);
    e = Expect{};
    // An empty shows makes check expect no open dialog, so nothing may appear for a live S.
    e.shows = "";
    e.paused = false;
    e.playing = 1;
    add("S, live: nothing", Stage::Live, Hidden, key(Qt::Key_S), e, 0, 1);
    e = paused(false);
    e.speed = 2;
    add("L: 2x", Stage::Film, Hidden, key(Qt::Key_L), e);
    // This case keeps speed 2.
    add("Fast Forward key, paused: plays at 2x", Stage::Film, Paused, key(Qt::Key_AudioForward), e);
    e.speed = 4;
    // A second L from 2x doubles the speed to 4x.
    add("L during 2x: 4x", Stage::Film, FastForward, key(Qt::Key_L), e);
    e = paused(false);
    e.speed = 1;
    e.playing = 1;
    // Live ignores L and J: the speed stays 1 and channel 1 keeps playing.
    add("L, live: nothing", Stage::Live, Hidden, key(Qt::Key_L), e, 0, 1);
    add("J, live: nothing", Stage::Live, Hidden, key(Qt::Key_J), e, 0, 1);
    e = paused(true);
    e.seek = Seek::Back;
    e.seconds = 2; // two ticks of 500 ms at 2x
    add("J: paused, steps back", Stage::Film, Hidden, key(Qt::Key_J), e);
    add("Rewind key: paused, steps back", Stage::Film, Hidden, key(Qt::Key_AudioRewind), e);
    e = paused(false);
    e.speed = 1;
    // J during fast forward returns to 1x playback instead of rewinding; send skips its rewind
    // ticks for this setup.
    add("J during fast forward: 1x, playing", Stage::Film, FastForward, key(Qt::Key_J), e);

    // --- arrows ---
    e = Expect{};
    // The film is paused with the overlays shown and the favourite button focused. Arrows move the
    // focus there, so the position and volume must not change.
    e.seek = Seek::Same;
    e.focusMoved = true;
    e.volume = 50;
    e.playing = 0;
    add("Left, shown: focus moves, no seek", Stage::Film, Shown | Paused | FocusFavourite, key(Qt::Key_Left),
        e);
    add("Right, shown: focus moves, no seek", Stage::Film, Shown | Paused | FocusFavourite,
        key(Qt::Key_Right), e);
    add("Down, shown: focus moves, same volume", Stage::Film, Shown | Paused | FocusFavourite,
        key(Qt::Key_Down), e);
    e.focusMoved.reset(); // nothing above the top row to move to
    add("Up, shown: no volume change", Stage::Film, Shown | Paused | FocusFavourite, key(Qt::Key_Up), e);
    e = Expect{};
    // From 20 s, Left must land below 0.5 s. The step back stops at the start rather than going
    // negative.
    e.seek = Seek::Start;
    e.focusMoved = false;
    add("Left, hidden, film at 20 s: to 0", Stage::Film, Paused, key(Qt::Key_Left), e);
    e.seek = Seek::Forward;
    e.seconds = 30;
    // Starting from 5 s, Right must end near 35 s, a 30 s step.
    add("Right, hidden, film at 5 s: to 35", Stage::Film, Paused, key(Qt::Key_Right), e, 5);
    e = paused(false);
    e.speed = 1;
    e.seek = Seek::Any;
    // Both cases keep seek Any, speed 1 and paused false.
    add("Right during fast forward: 1x, no seek", Stage::Film, FastForward, key(Qt::Key_Right), e);
    add("Left while rewinding: plays at 1x", Stage::Film, Rewinding, key(Qt::Key_Left), e);
    e = Expect{};
    e.playing = 2;
    // Live starts at index 1: Right plays index 2 and Left plays index 0.
    add("Right, hidden, live: the next channel", Stage::Live, Hidden, key(Qt::Key_Right), e, 0, 1);
    e.playing = 0;
    add("Left, hidden, live: the previous channel", Stage::Live, Hidden, key(Qt::Key_Left), e, 0, 1);
    e.playing = 2;
    // At index 2, the last news channel, Right leaves index 2 playing.
    add("Right, hidden, live, last entry: nothing", Stage::Live, Hidden, key(Qt::Key_Right), e, 0, 2);
    e.playing = 1;
    e.focusMoved = true;
    // focusMoved true carries into this case; the overlays take Left, so index 1 keeps playing.
    add("Left, shown, live: focus moves, no zap", Stage::Live, Shown | FocusFavourite, key(Qt::Key_Left), e,
        0, 1);
    e = Expect{};
    e.volume = 60;
    e.shows = "volumeOverlay";
    e.focusMoved = false;
    // prepare sets 50, so one press reads 60 and the volume overlay shows. focusMoved false makes
    // sure the key was not used for navigation.
    add("Up, hidden: volume +10", Stage::Film, Hidden, key(Qt::Key_Up), e);
    e.volume = 40;
    add("Down, hidden: volume -10", Stage::Film, Hidden, key(Qt::Key_Down), e);
    // The live case reuses the 40 expectation.
    add("Down, hidden, live: volume -10", Stage::Live, Hidden, key(Qt::Key_Down), e, 0, 1);

    // --- channel keys zap whatever the type ---
    e = Expect{};
    e.playing = 0;
    add("Channel Up, live: previous", Stage::Live, Hidden, key(Qt::Key_ChannelUp), e, 0, 1);
    add("Track Previous, live: previous", Stage::Live, Shown, key(Qt::Key_MediaPrevious), e, 0, 1);
    e.playing = 2;
    add("Channel Down, live: next", Stage::Live, Hidden, key(Qt::Key_ChannelDown), e, 0, 1);
    add("Track Next, live: next", Stage::Live, Hidden, key(Qt::Key_MediaNext), e, 0, 1);
    e.playing = 1;
    // The channel keys zap films too: from index 0, Channel Down plays the second film.
    add("Channel Down, film: the next film", Stage::Film, Hidden, key(Qt::Key_ChannelDown), e);
    e.playing = 0;
    // At the first film, Channel Up leaves index 0 playing.
    add("Channel Up, first film: nothing", Stage::Film, Hidden, key(Qt::Key_ChannelUp), e);

    // --- quick actions ---
    e = Expect{};
    // The quick actions show their sleep item, and the film is not paused along the way.
    e.shows = "quickSleep";
    e.paused = false;
    add("Menu: quick actions", Stage::Film, Hidden, key(Qt::Key_Menu), e);
    add("F1: quick actions", Stage::Film, Shown, key(Qt::Key_F1), e);
    add("Info, live: quick actions", Stage::Live, Hidden, key(Qt::Key_Info), e, 0, 1);

    // --- Back and Escape ---
    e = Expect{};
    e.overlays = true;
    e.categoryPanel = false;
    e.paused = false;
    e.playing = 1;
    add("Escape, hidden: overlays", Stage::Live, Hidden, key(Qt::Key_Escape), e, 0, 1);
    // The film case checks only that playback goes on.
    add("Back, hidden, film: overlays", Stage::Film, Hidden, key(Qt::Key_Back), paused(false));
    e.categoryPanel = true;
    e.shows = "panelCategory0";
    // With the overlays already shown, Escape on live opens the category panel. These cases still
    // carry overlays true, paused false and playing 1.
    add("Escape, shown, live: category panel", Stage::Live, Shown, key(Qt::Key_Escape), e, 0, 1);
    add("Back, shown, live: category panel", Stage::Live, Shown, key(Qt::Key_Back), e, 0, 1);
    e.categoryPanel = false;
    e.shows = "";
    // Clearing shows makes check require zero open dialogs after the panel closes.
    add("Escape, category panel: closes it", Stage::Live, CategoryPanel, key(Qt::Key_Escape), e, 0, 1);
    e.channelPanel = false;
    // The channel panel setup opens both panels; one Back must close both.
    add("Back, both panels: closes them", Stage::Live, ChannelPanel, key(Qt::Key_Back), e, 0, 1);
    e = Expect{};
    e.closes = true;
    // Films are opened with no categories, so there is no panel to open and Escape leaves the
    // player.
    add("Escape, shown, film without categories: leaves", Stage::Film, Shown, key(Qt::Key_Escape), e);
    e = Expect{};
    e.speed = 1;
    e.paused = false;
    e.overlays = true;
    e.hidesAfterDelay = true;
    // The overlays stay up after the menu closes, and their 3 s hide timer then runs. check
    // asserts they are visible at 2999 ms and hidden at 3000 ms.
    add("Escape with the speed menu open: only the menu closes", Stage::Film, Shown | SpeedMenu,
        key(Qt::Key_Escape), e);
    e.hidesAfterDelay = false;
    e.speed = 1;
    // The open menu takes L, so the speed stays 1. check expects exactly one open dialog for this
    // case.
    add("L with the speed menu open: the menu keeps it", Stage::Film, Shown | SpeedMenu, key(Qt::Key_L), e);

    // --- other keys ---
    e = Expect{};
    e.paused = false;
    e.speed = 1;
    e.volume = 50;
    e.overlays = false;
    e.focusMoved = false;
    // Every checked value must still equal what prepare set.
    add("X: nothing", Stage::Film, Hidden, key(Qt::Key_X), e);

    // --- pointer ---
    e = Expect{};
    e.overlays = true;
    e.paused = false;
    add("Press on the picture, hidden: overlays", Stage::Film, Hidden, press(0.4, 0.4), e);
    e.categoryPanel = true;
    // A press within the left 1 % of the width opens the category panel on live.
    add("Press at the left edge, live: category panel", Stage::Live, Hidden, press(0.01, 0.5), e, 0, 1);
    e.categoryPanel = false;
    add("Press beside the panel: closes it", Stage::Live, CategoryPanel, press(0.5, 0.4), e, 0, 1);
    e.categoryPanel = true;
    e.channelPanel = true;
    // The press falls inside the channel panel, so both panels stay open.
    add("Press in the channel panel: stays", Stage::Live, ChannelPanel, press(0.42, 0.9), e, 0, 1);
    e = Expect{};
    e.volume = 100;
    e.shows = "volumeOverlay";
    // From 50, a rise of 0.375 of the height adds 50, and a fall of 0.225 of the height takes 30.
    // Both work out to 100 volume points per 0.75 of the height.
    add("Drag up 0.375 H from 70 %: +50", Stage::Film, Hidden, drag(0.7, -0.375), e);
    e.volume = 20;
    add("Drag down 0.225 H from 70 %: -30", Stage::Film, Hidden, drag(0.7, 0.225), e);
    e = Expect{};
    e.volume = 50;
    // At mid-width the drag is not taken as a volume drag, and the volume stays 50.
    add("Drag from 50 %: nothing", Stage::Film, Hidden, drag(0.5, -0.375), e);
    e = Expect{};
    e.zoom = 1.1;
    // One notch away from the user zooms to 1.1. The Zoomed setup sits at 1.5, so one notch
    // towards gives 1.4. At 1.0, towards leaves 1.0.
    add("Wheel away: zoom in", Stage::Film, Hidden, wheel(1), e);
    e.zoom = 1.4;
    add("Wheel towards, zoomed: zoom out", Stage::Film, Zoomed, wheel(-1), e);
    e.zoom = 1.0;
    add("Wheel towards at 1: stays", Stage::Film, Hidden, wheel(-1), e);
    e = Expect{};
    e.seek = Seek::Back;
    e.seconds = 10;
    // The film is paused at 20 s: the left half goes to about 10 s, the right half to about 30 s.
    add("Double tap, left half: -10 s", Stage::Film, Paused, doubleTap(0.25), e);
    e.seek = Seek::Forward;
    add("Double tap, right half: +10 s", Stage::Film, Paused, doubleTap(0.7), e);

    // --- overlay buttons ---
    e = Expect{};
    e.closes = true;
    add("Back button", Stage::Film, Shown, click("backButton"), e);
    add("Back button, live", Stage::Live, Shown, click("backButton"), e, 0, 1);
    e = Expect{};
    e.shows = "sleepMenuItem0";
    add("Sleep button", Stage::Film, Shown, click("sleepButton"), e);
    e.shows = "sleepMenuItem4"; // with the cancel item
    add("Sleep badge", Stage::Live, Shown | SleepRunning, click("sleepBadge"), e, 0, 1);
    e = Expect{};
    e.favourite = true;
    e.paused = false;
    // The current entry joins the stored favourites while playback goes on; check compares the
    // stored address.
    add("Favourite button", Stage::Film, Shown, click("favoriteButton"), e);
    add("Favourite button, live", Stage::Live, Shown, click("favoriteButton"), e, 0, 1);
    e = Expect{};
    e.shows = "subtitleMenuItem2";
    add("Subtitle button", Stage::Film, Shown, click("subtitleButton"), e);
    e.shows = "speedMenuItem4";
    add("Speed button", Stage::Film, Shown, click("speedButton"), e);
    e = Expect{};
    e.downloads = 1; // in the background: nothing modal, a row of the list
    add("Download button", Stage::Film, Shown, click("downloadButton"), e);
    e = Expect{};
    e.playing = 0;
    add("Zap up button", Stage::Live, Shown, click("zapUpButton"), e, 0, 1);
    e.playing = 2;
    add("Zap down button", Stage::Live, Shown, click("zapDownButton"), e, 0, 1);
    e.playing = 1;
    // Index 1 is the last of the two films, so index 1 keeps playing.
    add("Zap down button, last film: nothing", Stage::Film, Shown, click("zapDownButton"), e, 20, 1);
    e.playing = 0;
    // The first neighbour tile from live index 1 plays index 0.
    add("Neighbour tile", Stage::Live, Shown, click("neighbour0"), e, 0, 1);
    e = Expect{};
    e.channelPanel = true;
    e.shows = "panelChannel0";
    // The second category row is Spor; clicking it opens that category's channel panel.
    add("Category row", Stage::Live, CategoryPanel, click("panelCategory1"), e, 0, 1);
    e = Expect{};
    e.playing = 4; // the Spor category's second entry: the play list is now that category
    e.categoryPanel = false;
    // After this case the play list has two entries, so prepare reopens a live window for the next
    // live case.
    add("Channel row", Stage::Live, ChannelPanel, click("panelChannel1"), e, 0, 1);

    // --- the desktop control bar ---
    e = paused(true);
    add("Bar: play/pause", Stage::Film, Shown, click("barPlayPause"), e);
    add("Bar: play/pause, live", Stage::Live, Shown, click("barPlayPause"), e, 0, 1);
    e = Expect{};
    e.seek = Seek::Back;
    e.seconds = 30;
    // From 35 s, back 30 lands near 5 s; from 5 s, forward 30 lands near 35 s. Both are checked
    // within 0.75 s.
    add("Bar: back 30 s from 35", Stage::Film, Shown | Paused, click("barBack30"), e, 35);
    e.seek = Seek::Forward;
    add("Bar: forward 30 s from 5", Stage::Film, Shown | Paused, click("barForward30"), e, 5);
    e = Expect{};
    e.muted = true;
    add("Bar: mute", Stage::Film, Shown, click("barMute"), e);
    e = Expect{};
    e.speed = 2;
    e.paused = false;
    add("Bar: speed", Stage::Film, Shown, click("barSpeed"), e);
    e = Expect{};
    e.shows = "subtitleMenuItem0";
    add("Bar: subtitles", Stage::Film, Shown, click("barSubtitle"), e);

    // --- the menus' items ---
    e = Expect{};
    e.speed = 1.5;
    // The third speed item is 1.5x, with or without fast forward running when it is chosen.
    add("Speed menu: 1.50x", Stage::Film, Shown | SpeedMenu, click("speedMenuItem2"), e);
    e.speed = 1.5;
    add("Speed menu: 1.50x during fast forward", Stage::Film, Shown | FastForward | SpeedMenu,
        click("speedMenuItem2"), e);
    e = Expect{};
    e.sid = "English";
    // The click opens the menu. send then picks the item by the case's name: the third item for
    // English, the first for off.
    add("Subtitle menu: English", Stage::Film, Shown, click("subtitleButton"), e); // chosen below
    e.sid = "no";
    add("Subtitle menu: off", Stage::Film, Shown | Subtitled, click("subtitleButton"), e);
    e = Expect{};
    e.sleepMinutes = 15;
    // The click opens the menu; send chooses the first item, or the fifth item, which cancels.
    add("Sleep menu: 15 minutes", Stage::Film, Shown, click("sleepButton"), e);
    e.sleepMinutes = 0;
    add("Sleep menu: cancel", Stage::Film, Shown | SleepRunning, click("sleepButton"), e);

    // --- television: a shown button takes Enter, a hidden one never ---
    e = Expect{};
    e.shows = "sleepMenuItem0";
    e.paused = false;
    // In television mode, Enter goes to the shown sleep button; with the overlays hidden, Enter
    // pauses instead.
    add("TV: Enter on the shown sleep button", Stage::TvFilm, Shown, key(Qt::Key_Return), e);
    e = paused(true);
    e.shows = "";
    add("TV: Enter with the overlays hidden", Stage::TvFilm, Hidden, key(Qt::Key_Return), e);
    e = Expect{};
    e.focusMoved = true;
    e.seek = Seek::Same;
    // Right moves between buttons on the television, so the paused film must not seek.
    add("TV: Right, shown: the next button", Stage::TvFilm, Shown | Paused, key(Qt::Key_Right), e);
    return out;
}

} // namespace

// One window is kept across rows while the stage matches, and prepare resets it to a known state.
// It is dropped when a case leaves the player or the screen is gone.
class TestPlayerWalkthroughView : public QObject {
    Q_OBJECT

    struct Window {
        // Members are destroyed in reverse order, so w goes first. The clock and the downloads
        // folder it was given outlive it.
        std::unique_ptr<FixedClock> clock;
        std::unique_ptr<QTemporaryDir> downloads;
        std::unique_ptr<test::AppWindow> w;
        Stage stage = Stage::Film;
    };

private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    // Closes the last kept window, and its players, at the end of the run.
    void cleanupTestCase() { m_window.reset(); }

    // The data tag is the case's name, and send chooses menu items by that name. The row number is
    // the case's position in cases().
    void walk_data() {
        QTest::addColumn<int>("row");
        const QList<Case> all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all.at(i).name) << i;
    }

    void walk() {
        QFETCH(int, row);
        const Case c = cases().at(row);
        prepare(c);
        // QVERIFY in a helper returns only from that helper, so walk must stop here itself when
        // prepare failed.
        if (QTest::currentTestFailed())
            return;
        test::AppWindow& w = *m_window->w;
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        // Baselines for the focus, the position and the favourites count, all taken before the
        // input.
        QQuickItem* focusBefore = w.view.activeFocusItem();
        const double before = screen->player() ? screen->player()->position() : 0;
        const int favouritesBefore = int(readFavourites(w.context->preferences()).entries.size());

        send(c);
        if (QTest::currentTestFailed())
            return;
        check(c, before, focusBefore, favouritesBefore);
        // A case that leaves the player, opens a zap or a stage's menus: the next starts afresh.
        if (c.expect.closes || !w.currentAs<FullscreenPlayerScreen>())
            m_window.reset();
    }

private:
    // The MKV film, index 0, is the one prepare waits on for two subtitle tracks; the MP4 film is
    // index 1.
    QList<ChannelEntry> films() const {
        return {entry("Lab Film MKV", "Movie", m_lab.http("/media/film.mkv").toString(), "Filmler"),
                entry("Lab Film MP4", "Movie", m_lab.http("/media/film.mp4").toString(), "Filmler")};
    }
    // The play list a live stage opens; two of its entries carry a guide id.
    QList<ChannelEntry> news() const {
        return {entry("Kanal 1", "Live", m_lab.http("/stream/live/1.ts").toString(), "Haber", "trt1.tr"),
                entry("Kanal 2", "Live", m_lab.http("/stream/live/2.ts").toString(), "Haber", "kanald.tr"),
                entry("Kanal 3", "Live", m_lab.http("/stream/live/3.ts").toString(), "Haber")};
    }
    // Not in the opening play list; reached only through the category panel.
    QList<ChannelEntry> sports() const {
        return {entry("Spor 1", "Live", m_lab.http("/stream/live/4.ts").toString(), "Spor"),
                entry("Spor 2", "Live", m_lab.http("/stream/live/5.ts").toString(), "Spor")};
    }
    // Every address a case may see mpv play, by its index in cases(): the
    // live stage's play list, then the Spor category.
    QString address(Stage stage, int index) const {
        // Films use index 0 or 1. Live indexes 0 to 2 are the news channels and 3 to 4 are Spor;
        // for example, index 4 is Spor 2 at /stream/live/5.ts.
        if (stage != Stage::Live)
            return films().at(index).url();
        const QList<ChannelEntry> all = news() + sports();
        return all.at(index).url();
    }

    void openStage(Stage stage) {
        m_window = std::make_unique<Window>();
        m_window->stage = stage;
        // Starts at the wall-clock time, then moves only when the test advances it.
        m_window->clock = std::make_unique<FixedClock>(QDateTime::currentDateTime());
        m_window->downloads = std::make_unique<QTemporaryDir>();
        AppOptions options;
        options.clock = m_window->clock.get();
        options.tvMode = stage == Stage::TvFilm;
        // The lambda captures the path by value, so the downloads land in this window's temporary
        // folder.
        options.desktop.downloadsFolder = [path = m_window->downloads->path()] { return path; };
        m_window->w = std::make_unique<test::AppWindow>(QList<ProfileRecord>{}, QString(), options);
        test::AppWindow& w = *m_window->w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        if (stage == Stage::Live) {
            // The guide loads before the player opens. The player then starts at news index 1, so
            // both neighbours exist.
            QCoro::waitFor(w.context->epg().loadEpg(m_lab.http("/epg/guide.xml").toString()));
            w.context->routes().openPlayer(news(), 1, 0, {{"Haber", news()}, {"Spor", sports()}});
        } else {
            w.context->routes().openPlayer(films(), 0, 0, {});
        }
    }

    FullscreenPlayerScreen* screen() const { return m_window->w->currentAs<FullscreenPlayerScreen>(); }

    void moveClock(qint64 ms) { m_window->clock->advanceMs(ms); }

    // Waits for the address and a first frame both, up to 20 s.
    void waitPlaying(const QString& url) {
        FullscreenPlayerScreen* s = screen();
        QTRY_VERIFY_WITH_TIMEOUT(s->player() && s->player()->path() == url && s->player()->hasFrame(), 20000);
    }

    // Brings the stage's window to the case's starting state.
    void prepare(const Case& c) {
        // Reopens when the play list length does not match the stage (3 for live, 2 for films).
        // For example, after the Channel row case the list is Spor's two entries, so the next live
        // case reopens.
        if (!m_window || m_window->stage != c.stage || !screen() ||
            screen()->playList().size() != (c.stage == Stage::Live ? 3 : 2)) {
            m_window.reset();
            openStage(c.stage);
            if (QTest::currentTestFailed())
                return;
        }
        test::AppWindow& w = *m_window->w;
        FullscreenPlayerScreen* s = screen();
        QVERIFY(s);
        // Dialogs and panels left by the previous case are closed before anything else.
        w.context->dialogs()->dismissAll();
        QTRY_COMPARE(w.context->dialogs()->openCount(), 0);
        s->closePanels();
        if (s->currentIndex() != c.index)
            s->_zapTo(c.index);
        waitPlaying(address(c.stage, c.index));
        Player* mpv = s->player();
        if (s->specialFactor() != 1 || s->isRewinding())
            s->_stopSpecialPlayback();
        // Speed, sleep, volume (0.5 reads as 50 in mpv), mute and zoom return to their defaults.
        s->_setPlaybackSpeed(1);
        s->_cancelSleepTimer();
        s->setVolumeLevel(0.5);
        if (s->muted())
            s->toggleMute();
        // The screen's wheel takes the opposite sign to a wheel event: +1 here zooms out, step by
        // step, until the zoom reaches 1.
        while (s->zoom() > 1)
            s->wheel(1, 0, 0, 1, 1);
        if (c.stage != Stage::Live) {
            s->_disableSubtitle();
            QTRY_COMPARE(mpv->subtitleId(), "no");
            // Only the MKV film, index 0, has two subtitle tracks; index 1 passes at once.
            QTRY_VERIFY_WITH_TIMEOUT(mpv->subtitleTracks().size() == 2 || c.index == 1, 10000);
            mpv->pause();
            QTRY_VERIFY(mpv->paused());
            // Films are paused before the seek so the position holds at start within 0.5 s. Live
            // streams are neither paused nor seeked.
            mpv->seekTo(c.start);
            QTRY_VERIFY(qAbs(mpv->position() - c.start) < 0.5);
        }
        if (!(c.setup & Paused))
            mpv->play();
        QTRY_COMPARE(mpv->paused(), bool(c.setup & Paused));
        QTRY_COMPARE(mpv->speed(), 1.0);
        QTRY_COMPARE(mpv->volume(), 50);
        QTRY_VERIFY(!mpv->muted());
        // Favourites: none stored.
        writeFavourites(w.context->preferences(), {});
        s->_loadFavorites();

        if (c.setup & SleepRunning)
            s->_startSleepTimer(15);
        if (c.setup & Subtitled) {
            s->player()->setSubtitleTrack(mpv->subtitleTracks().at(1).id);
            QTRY_VERIFY(s->hasSubtitle());
        }
        if (c.setup & Zoomed) {
            // Five steps in of 0.1 each take the zoom from 1.0 to 1.5.
            for (int i = 0; i < 5; ++i)
                s->wheel(-1, 640, 360, 1280, 720);
        }
        if (c.setup & FastForward) {
            // One forward cycle gives 2x; one rewind cycle leaves mpv paused.
            s->_cycleForwardSpeed();
            QTRY_COMPARE(mpv->speed(), 2.0);
        }
        if (c.setup & Rewinding) {
            s->_cycleRewindSpeed();
            QTRY_VERIFY(mpv->paused());
        }

        // Overlays: shown restarts their timer; hidden moves the clock past it.
        // The volume bar and the seek indicators time out too.
        moveClock(4000);
        QTRY_VERIFY(!w.item("playerOverlay")->isVisible());
        QTRY_VERIFY(!w.item("volumeOverlay")->isVisible());
        if (s->isRewinding()) {
            // The clock moved on: the rewind ran; set the position again.
            mpv->seekTo(c.start);
            QTRY_VERIFY(qAbs(mpv->position() - c.start) < 0.5);
        }
        // The focus on the view itself: a button that had it keeps it within
        // the view's focus scope until it lets go.
        QQuickItem* view = w.item("playerView");
        // Up to five rounds of clearing the focus held by a button, inside and outside the view's
        // scope, until the view itself has active focus.
        for (int i = 0; i < 5 && w.view.activeFocusItem() != view; ++i) {
            if (QQuickItem* focused = w.view.activeFocusItem(); focused && focused != view)
                focused->setFocus(false);
            if (QQuickItem* child = view->scopedFocusItem())
                child->setFocus(false);
            view->forceActiveFocus();
        }
        QTRY_COMPARE(w.focusedName(), "playerView");
        if (c.setup & FocusFavourite) {
            // Focused while shown; a case with the overlays hidden lets them fade.
            s->_toggleOverlays();
            QTRY_VERIFY(w.item("favoriteButton")->isVisible());
            w.item("favoriteButton")->forceActiveFocus();
            QTRY_COMPARE(w.focusedName(), "favoriteButton");
            if (!(c.setup & Shown)) {
                moveClock(4000);
                QTRY_VERIFY(!w.item("playerOverlay")->isVisible());
            }
        }
        // The panels and the speed menu also need the overlays up first. Full opacity is awaited
        // so the clicks that follow reach their items.
        if (c.setup & (Shown | CategoryPanel | ChannelPanel | SpeedMenu)) {
            s->_toggleOverlays();
            QTRY_VERIFY(w.item("backButton")->isVisible() && w.item("playerOverlay")->opacity() == 1.0);
        }
        if (c.setup & (CategoryPanel | ChannelPanel)) {
            // A click 4 px from the left edge opens the category panel.
            QTest::mouseClick(&w.view, Qt::LeftButton, {}, QPoint(4, 360)); // the left edge
            QTRY_VERIFY(s->categoryPanelOpen());
            QTRY_VERIFY(w.item("panelCategory1") && w.item("panelCategory1")->isVisible());
        }
        if (c.setup & ChannelPanel) {
            clickItem("panelCategory1");
            QTRY_VERIFY(s->channelPanelOpen());
            QTRY_VERIFY(w.item("panelChannel1") && w.item("panelChannel1")->isVisible());
        }
        if (c.setup & SpeedMenu) {
            clickItem("speedButton");
            QTRY_VERIFY(w.item("speedMenuItem4") && w.item("speedMenuItem4")->isVisible());
        }
        // Media Next from index 1 starts index 2 in the same player object. prepare does not wait
        // for it, so the case's input lands mid-zap.
        if (c.setup & Opening) {
            // A zap starts: the next address in the same player, at once.
            Player* before = s->player();
            w.key(Qt::Key_MediaNext);
            QCOMPARE(s->player(), before);
        }
    }

    // Fails the case when the item is missing or hidden; otherwise clicks its centre, mapped to
    // scene coordinates.
    void clickItem(const QString& name) {
        test::AppWindow& w = *m_window->w;
        QQuickItem* item = w.item(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&w.view, Qt::LeftButton, {}, centre.toPoint());
    }

    void send(const Case& c) {
        test::AppWindow& w = *m_window->w;
        const int width = w.view.width();
        const int height = w.view.height();
        // Fractions are scaled to the view's current size; press(0.4, 0.4) on a 1280 × 720 view
        // lands at (512, 288).
        const QPoint at(int(c.input.x * width), int(c.input.y * height));
        switch (c.input.type) {
        case Input::Key:
            w.key(c.input.key);
            break;
        case Input::Click:
            clickItem(c.input.item);
            break;
        case Input::Press:
            QTest::mouseClick(&w.view, Qt::LeftButton, {}, at);
            break;
        case Input::Drag: {
            QTest::mousePress(&w.view, Qt::LeftButton, {}, at);
            // Ten intermediate moves, then the release at the full offset. On a 720-high view,
            // -0.375 gives -270 px in steps of -27.
            const int dy = int(c.input.amount * height);
            for (int i = 1; i <= 10; ++i)
                QTest::mouseMove(&w.view, at + QPoint(0, dy * i / 10));
            QTest::mouseRelease(&w.view, Qt::LeftButton, {}, at + QPoint(0, dy));
            break;
        }
        case Input::Wheel: {
            // A positive delta, 120 units per notch, scrolls away from the user.
            QWheelEvent event(at, w.view.mapToGlobal(at), QPoint(), QPoint(0, int(120 * c.input.amount)),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&w.view, &event);
            break;
        }
        case Input::DoubleTap:
            QTest::mouseDClick(&w.view, Qt::LeftButton, {}, at);
            break;
        }
        // The cases that choose a menu item after opening the menu.
        const QString name = QString::fromLatin1(c.name);
        // The item is chosen by the case's name. Renaming one of these cases stops its item from
        // being clicked.
        if (name.startsWith("Subtitle menu: ")) {
            QTRY_VERIFY(w.item("subtitleMenuItem2") && w.item("subtitleMenuItem2")->isVisible());
            clickItem(c.expect.sid == "no" ? "subtitleMenuItem0" : "subtitleMenuItem2");
        } else if (name == "Sleep menu: 15 minutes") {
            QTRY_VERIFY(w.item("sleepMenuItem0") && w.item("sleepMenuItem0")->isVisible());
            clickItem("sleepMenuItem0");
        } else if (name == "Sleep menu: cancel") {
            QTRY_VERIFY(w.item("sleepMenuItem4") && w.item("sleepMenuItem4")->isVisible());
            clickItem("sleepMenuItem4");
        }
        // J: two rewind ticks.
        if (c.input.key == Qt::Key_J || c.input.key == Qt::Key_AudioRewind) {
            if (c.stage != Stage::Live && !(c.setup & FastForward)) {
                QTRY_VERIFY(screen()->isRewinding());
                Player* mpv = screen()->player();
                const double from = mpv->position();
                moveClock(500);
                QTRY_VERIFY(mpv->position() < from - 0.5);
                moveClock(500);
            }
        }
    }

    // Only the fields a case set are checked. A closing case returns after confirming the screen
    // is gone.
    void check(const Case& c, double before, QQuickItem* focusBefore, int favouritesBefore) {
        test::AppWindow& w = *m_window->w;
        const Expect& e = c.expect;
        if (e.closes) {
            QTRY_VERIFY(!w.currentAs<FullscreenPlayerScreen>());
            return;
        }
        FullscreenPlayerScreen* s = screen();
        QVERIFY(s);
        if (e.playing) {
            const QString url = address(c.stage, *e.playing);
            QTRY_VERIFY_WITH_TIMEOUT(s->player() && s->player()->path() == url, 15000);
        }
        // Waits for a player even when no address is expected, since a zap may still be replacing
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(s->player(), 15000);
        Player* mpv = s->player();
        if (!e.shows.isEmpty())
            QTRY_VERIFY2(w.item(e.shows) && w.item(e.shows)->isVisible(), qPrintable(e.shows));
        else
            QTRY_COMPARE(w.context->dialogs()->openCount(),
                         (c.setup & SpeedMenu) && c.input.key == Qt::Key_L ? 1 : 0);
        if (e.downloads)
            QTRY_VERIFY(w.context->downloads()->count() >= *e.downloads);
        if (e.paused)
            QTRY_COMPARE(mpv->paused(), *e.paused);
        if (e.speed)
            QTRY_COMPARE(mpv->speed(), *e.speed);
        if (e.volume)
            QTRY_COMPARE(mpv->volume(), *e.volume);
        if (e.muted)
            QTRY_COMPARE(mpv->muted(), *e.muted);
        if (e.sid) {
            if (*e.sid == "no") {
                QTRY_COMPARE(mpv->subtitleId(), "no");
            } else {
                // The expected track is named by title and looked up among mpv's tracks, since mpv
                // reports the chosen track by id.
                QString id;
                for (const SubtitleTrack& t : mpv->subtitleTracks())
                    if (t.title == *e.sid)
                        id = t.id;
                QVERIFY(!id.isEmpty());
                QTRY_COMPARE(mpv->subtitleId(), id);
            }
        }
        switch (e.seek) {
        case Seek::Any:
            break;
        case Seek::Same:
            // Gives a wrongly sent seek 300 ms to show up before the position is compared with
            // before.
            QTest::qWait(300);
            QVERIFY2(qAbs(mpv->position() - before) < 0.5, qPrintable(QString::number(mpv->position())));
            break;
        case Seek::Start:
            QTRY_VERIFY2(mpv->position() < 0.5, qPrintable(QString::number(mpv->position())));
            break;
        case Seek::Back:
            QTRY_VERIFY2(qAbs(mpv->position() - (before - e.seconds)) < 0.75,
                         qPrintable(QStringLiteral("%1 from %2").arg(mpv->position()).arg(before)));
            break;
        case Seek::Forward:
            QTRY_VERIFY2(qAbs(mpv->position() - (before + e.seconds)) < 0.75,
                         qPrintable(QStringLiteral("%1 from %2").arg(mpv->position()).arg(before)));
            break;
        }
        if (e.zoom) {
            QTRY_COMPARE(s->zoom(), *e.zoom);
            // The picture itself is drawn scaled.
            QQuickItem* video = w.item("videoView");
            // The item's drawn width in the scene, divided by its own width, must equal the zoom
            // within 0.01; 1.4 draws the picture 1.4 times as wide.
            const QRectF drawn = video->mapRectToScene(QRectF(0, 0, video->width(), video->height()));
            QVERIFY2(qAbs(drawn.width() / video->width() - *e.zoom) < 0.01,
                     qPrintable(QString::number(drawn.width())));
        }
        if (e.focusMoved) {
            // An unset focusMoved checks nothing; false requires the very same item to hold the
            // focus.
            if (*e.focusMoved)
                QTRY_VERIFY(w.view.activeFocusItem() != focusBefore);
            else
                QCOMPARE(w.view.activeFocusItem(), focusBefore);
        }
        if (e.favourite) {
            const auto stored = readFavourites(w.context->preferences()).entries;
            QTRY_COMPARE(s->isFavorite(), *e.favourite);
            // Exactly one new stored favourite, holding the current entry's address; or none when
            // false is expected.
            QCOMPARE(int(stored.size()), favouritesBefore + (*e.favourite ? 1 : 0));
            if (*e.favourite)
                QCOMPARE(stored.constLast().url(), s->currentEntry().url());
        }
        if (e.overlays)
            QTRY_COMPARE(s->overlaysVisible(), *e.overlays);
        if (e.categoryPanel)
            QTRY_COMPARE(s->categoryPanelOpen(), *e.categoryPanel);
        if (e.channelPanel)
            QTRY_COMPARE(s->channelPanelOpen(), *e.channelPanel);
        if (e.sleepMinutes)
            QTRY_COMPARE(s->sleepMinutesLeft(), *e.sleepMinutes);
        if (e.hidesAfterDelay) {
            // The boundary is exact because only the fixed clock drives the timer: still shown at
            // 2999 ms, hidden at 3000 ms.
            moveClock(2999);
            QVERIFY(s->overlaysVisible());
            moveClock(1);
            QVERIFY(!s->overlaysVisible());
        }
    }

    test::LabServer m_lab;
    // Declared after m_lab, so on destruction the window and its players go before the server.
    std::unique_ptr<Window> m_window;
};

QTEST_MAIN(TestPlayerWalkthroughView)
#include "tst_player_walkthrough_view.moc"
