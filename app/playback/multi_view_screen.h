#pragma once

#include "catalogue/channel_entry.h"
#include "catalogue/channel_numbers.h"
#include "platform/clock.h"
#include "playback/channel_number_entry.h"
#include "playback/stream_session.h"
#include "ui/player.h"
#include "ui/routes.h"
#include "ui/screen.h"

#include <QPointF>
#include <QPointer>

#include <array>
#include <optional>

namespace korvala {

class MultiViewScreen;

// One tile of the multi-view: what it shows and how its stream fares. The
// screen decides everything; the slot is the face the view binds to.
class MultiViewSlot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the multi-view")
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(korvala::Player* player READ player NOTIFY playerChanged)
    Q_PROPERTY(korvala::StreamSession* session READ session CONSTANT)
    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString logo READ logo NOTIFY stateChanged)
    Q_PROPERTY(bool isOnDemand READ isOnDemand NOTIFY stateChanged)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(int attempts READ attempts NOTIFY stateChanged)
    Q_PROPERTY(QString reconnectText READ reconnectText NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool audible READ audible NOTIFY activeChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
    Q_PROPERTY(QPointF zoomAlignment READ zoomAlignment NOTIFY zoomChanged)
public:
    MultiViewSlot(MultiViewScreen* screen, int index);

    int index() const { return m_index; }
    Player* player() const { return m_session->player(); }
    StreamSession* session() const { return m_session; }
    bool hasEntry() const { return m_entry.has_value(); }
    const std::optional<ChannelEntry>& entry() const { return m_entry; }
    QString name() const { return m_entry ? m_entry->name() : QString(); }
    QString logo() const;
    bool isOnDemand() const;
    // A live entry (also one without a type): any end of its stream is a failure.
    bool isLive() const;
    bool reconnecting() const { return m_session->reconnecting(); }
    bool hasError() const { return m_session->state() == StreamSession::State::Failed; }
    int attempts() const { return m_session->attempt(); }
    // t("reconnecting") + " (1/3)...".
    QString reconnectText() const;
    // An entry whose opening has no picture yet.
    bool loading() const;
    bool playing() const { return player() && !player()->paused(); }
    bool active() const;
    bool audible() const;
    double zoom() const { return m_zoom; }
    QPointF zoomAlignment() const { return m_alignment; }
    // The opening the slot is on; a late event of an older one changes nothing.
    quint64 openGeneration() const { return m_session->opening(); }
    bool ended() const { return m_session->state() == StreamSession::State::Ended; }

signals:
    void playerChanged();
    void stateChanged();
    void activeChanged();
    void zoomChanged();

private:
    friend class MultiViewScreen;
    MultiViewScreen* m_screen;
    int m_index;
    StreamSession* m_session;
    std::optional<ChannelEntry> m_entry;
    double m_zoom = 1.0;
    QPointF m_alignment;
};

// Two or four streams side by side in resizable tiles. Only the active slot
// is heard and shows its controls; each slot watches its own stream and
// reconnects by itself when it fails or freezes, three times in a row at most.
// Every decision lives here, tested with a stand-in player and a clock moved
// by hand; the view draws and forwards keys and pointer events.
class MultiViewScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(int slotCount READ slotCount WRITE setSlotCount NOTIFY layoutChanged)
    // The number typed on the active slot, and a notice for an unknown one.
    Q_PROPERTY(korvala::ChannelNumberEntry* numberEntry READ numberEntry CONSTANT)
    Q_PROPERTY(QString numberNotice READ numberNotice NOTIFY numberNoticeChanged)
    Q_PROPERTY(int activeSlot READ activeSlot NOTIFY activeSlotChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY activeSlotChanged)
    Q_PROPERTY(double splitTwo READ splitTwo NOTIFY layoutChanged)
    Q_PROPERTY(double splitRows READ splitRows NOTIFY layoutChanged)
    Q_PROPERTY(double splitTop READ splitTop NOTIFY layoutChanged)
    Q_PROPERTY(double splitBottom READ splitBottom NOTIFY layoutChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(korvala::MultiViewSlot* slot0 READ slot0 CONSTANT)
    Q_PROPERTY(korvala::MultiViewSlot* slot1 READ slot1 CONSTANT)
    Q_PROPERTY(korvala::MultiViewSlot* slot2 READ slot2 CONSTANT)
    Q_PROPERTY(korvala::MultiViewSlot* slot3 READ slot3 CONSTANT)
public:
    static constexpr int kSlots = 4;
    static constexpr int kFreezeCheckMs = 3000;
    static constexpr int kReconnectDelayMs = 4000;
    static constexpr int kControlsHideMs = 4000;
    static constexpr int kMaxAttempts = 3;
    // A slot that plays but stands still this many whole seconds and more restarts.
    static constexpr int kFreezeSeconds = 12;
    static constexpr int kSteadyMs = 30000;
    static constexpr int kNetworkTimeoutSeconds = 8;
    static constexpr double kSplitMin = 0.15;
    static constexpr double kSplitMax = 0.85;

    enum class Divider { Two, Rows, Top, Bottom };
    Q_ENUM(Divider)

    MultiViewScreen(AppContext* context, Catalogue channels);
    ~MultiViewScreen() override;

    QUrl view() const override { return moduleUrl("playback/MultiViewView.qml"); }

    const Catalogue& channels() const { return m_catalogue; }
    const CategoryMap& liveCats() const { return m_liveCats; }
    const CategoryMap& movieCats() const { return m_movieCats; }
    const CategoryMap& seriesCats() const { return m_seriesCats; }

    int slotCount() const { return m_slotCount; }
    void setSlotCount(int count);
    int activeSlot() const { return m_activeSlot; }
    bool muted() const { return m_muted; }
    double splitTwo() const { return m_splits[0]; }
    double splitRows() const { return m_splits[1]; }
    double splitTop() const { return m_splits[2]; }
    double splitBottom() const { return m_splits[3]; }
    bool controlsVisible() const { return m_controlsVisible; }
    Q_INVOKABLE korvala::MultiViewSlot* slotAt(int slot) const;
    MultiViewSlot* slot0() const { return m_slots[0]; }
    MultiViewSlot* slot1() const { return m_slots[1]; }
    MultiViewSlot* slot2() const { return m_slots[2]; }
    MultiViewSlot* slot3() const { return m_slots[3]; }

    // The operations of the design.
    void _initPlayer(int slot, const QString& url);
    void _disposePlayer(int slot);
    Q_INVOKABLE void _changeChannel(int slot, int delta);
    Q_INVOKABLE void _selectActiveSlot(int slot);
    Q_INVOKABLE void _clearSlot(int slot);
    Q_INVOKABLE void _openChannelPicker(int slot);
    Q_INVOKABLE void _openFullscreen(int slot);
    Q_INVOKABLE void _seekRelative(int slot, double seconds);
    Q_INVOKABLE void _togglePlayPause(int slot);
    Q_INVOKABLE void _toggleMute();
    Q_INVOKABLE void _showControls();
    Q_INVOKABLE static QString _formatDuration(double seconds);

    // Puts an entry in a slot and opens it (the picker's choice).
    void setSlotEntry(int slot, const ChannelEntry& entry);
    // The error view's refresh: opens the slot's entry again.
    Q_INVOKABLE void refreshSlot(int slot);
    // The speaker icon: the active slot's toggles the sound, another's selects it.
    Q_INVOKABLE void speakerTapped(int slot);
    // The progress bar's slider, in milliseconds.
    Q_INVOKABLE void seekSlotTo(int slot, double milliseconds);
    // A divider dragged by pixels of the extent it divides (the width or
    // height less the divider).
    Q_INVOKABLE void moveDivider(korvala::MultiViewScreen::Divider divider, double pixels, double extent);
    // The mouse wheel over a slot, at x, y in a slot of w × h (only the active slot zooms).
    Q_INVOKABLE void wheel(int slot, double dy, double x, double y, double w, double h);
    // A key on a focused slot; false when the slot leaves it to the others.
    Q_INVOKABLE bool handleSlotKey(int slot, int key);
    // The slot an arrow key leads to from slot in the layout shown; -1: none
    // (the focus leaves the grid).
    Q_INVOKABLE int neighbourSlot(int slot, int key) const;

    // The players' volume for a slot now: 100 for the active slot unless muted, else 0.
    int volumeFor(int slot) const;

    ChannelNumberEntry* numberEntry() const { return m_numberEntry; }
    QString numberNotice() const { return m_numberNotice; }
    // The active slot plays the live channel of that number; an unknown one says so.
    void playNumber(int number);

signals:
    void layoutChanged();
    void activeSlotChanged();
    void controlsVisibleChanged();
    void numberNoticeChanged();

private:
    friend class MultiViewSlot;
    QCoro::Task<> pickerTask(int slot);
    StreamSession::Config sessionConfig() const;
    void applyVolumes();
    void newEntry(int slot, const std::optional<ChannelEntry>& entry);
    void closeAll();
    void onCurrentChanged();
    bool validSlot(int slot) const { return slot >= 0 && slot < kSlots; }

    Catalogue m_catalogue;
    CategoryMap m_liveCats, m_movieCats, m_seriesCats;
    std::array<MultiViewSlot*, kSlots> m_slots{};
    int m_slotCount = 2;
    int m_activeSlot = 0;
    bool m_muted = false;
    std::array<double, 4> m_splits{0.5, 0.5, 0.5, 0.5};
    bool m_controlsVisible = true;
    ClockTimer m_controlsTimer;
    bool m_closed = false;
    // The slot handed to the full-screen player; reopened when we are back on top.
    int m_fullscreenSlot = -1;
    ChannelNumbers m_numbers;
    ChannelNumberEntry* m_numberEntry;
    QString m_numberNotice;
    ClockTimer m_numberNoticeTimer;
};

} // namespace korvala
