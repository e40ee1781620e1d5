/*
 * Runs a multi-view screen whose slots each own a StreamSession that plays one catalogue entry at
 * a time. The constructor groups the catalogue into live, movie and series category maps, ordered
 * and filtered by the user's organisation; channel zapping and the channel picker both read these
 * maps. Only the active slot can be heard: volumeFor gives it 100 and every other slot 0, and
 * slots refresh on activeSlotChanged, which mute toggles also emit. Going full screen releases a
 * slot's session and remembers the slot, so it can restart when the screen is current again. After
 * closeAll sets m_closed, calls that would open streams do nothing.
 */
#include "playback/multi_view_screen.h"

#include "catalogue/catalogue_loader.h"
#include "catalogue/channel_organisation.h"
#include "catalogue/request_headers.h"
#include "platform/address_rule.h"
#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/channel_picker.h"
#include "playback/watch_history.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"

#include <QHash>

#include <cmath>

namespace korvala {

namespace {

// Zoom moves in tenths, from 1.0 (no zoom) up to 10.
constexpr double kZoomStep = 0.1;
constexpr double kZoomMax = 10;

// An entry with no type counts as live, so it joins the live categories and isLive is true for it.
QString entryType(const ChannelEntry& entry) {
    const QString type = entry.type();
    return type.isEmpty() ? typeLive() : type;
}

// Entries with no category are grouped together under one fixed name.
QString entryCategory(const ChannelEntry& entry) {
    const QString category = entry.category();
    return category.isEmpty() ? QStringLiteral("Diğer") : category;
}

void slotLog(int slot, const QString& text) {
    logLine(QStringLiteral("[Multi-View Slot %1]").arg(slot), text);
}

// Category name to entries of one type, categories in the order of their first entry.
struct CategoryBuilder {
    // Categories stay in the order their first entry appeared, and index maps each name to its
    // position. Example: A(X), B(Y), C(X) gives map [X:{A,C}, Y:{B}] and index {X:0, Y:1}.
    CategoryMap map;
    QHash<QString, qsizetype> index;
    void add(const ChannelEntry& entry) {
        const QString category = entryCategory(entry);
        auto it = index.constFind(category);
        if (it == index.cend()) {
            it = index.insert(category, map.size());
            map.append({category, {}});
        }
        map[*it].entries.append(entry);
    }
    // As the browser shows them: the user's order, hidden categories and
    // channels left out.
    CategoryMap organised(const ModeOrganisation& organisation) const {
        // With no organisation the provider's order is kept and nothing is hidden.
        if (organisation.isEmpty())
            return map;
        QStringList provider;
        for (const CategoryEntries& c : map)
            provider.append(c.name);
        CategoryMap out;
        for (const QString& name : orderedCategories(provider, organisation)) {
            if (organisation.hiddenCategories.contains(name))
                continue;
            CategoryEntries kept{name, {}};
            for (const ChannelEntry& entry : map[index.value(name)].entries) {
                if (!organisation.isHidden(entry))
                    kept.entries.append(entry);
            }
            // A category left with no visible entries is dropped rather than shown empty.
            if (!kept.entries.isEmpty())
                out.append(std::move(kept));
        }
        return out;
    }
};

} // namespace

// The session is parented to the slot, so it lives exactly as long as the slot.
MultiViewSlot::MultiViewSlot(MultiViewScreen* screen, int index)
    : QObject(screen), m_screen(screen), m_index(index),
      m_session(new StreamSession(screen->context(), screen->sessionConfig(), this)) {
    connect(m_session, &StreamSession::stateChanged, this, &MultiViewSlot::stateChanged);
    // Each new player also has its pausedChanged forwarded as stateChanged, so the slot's shown
    // state follows pause and play.
    connect(m_session, &StreamSession::playerChanged, this, [this] {
        // The volume first, so an inactive slot never makes a sound.
        if (Player* p = player()) {
            p->setVolume(m_screen->volumeFor(m_index));
            connect(p, &Player::pausedChanged, this, &MultiViewSlot::stateChanged);
        }
        emit playerChanged();
        emit stateChanged();
    });
    // A stall after the stream loaded gets the freeze message; any other failure is prefixed by
    // whether it came before or after loading, and its detail goes through sanitizeUrlForLog
    // first.
    connect(m_session, &StreamSession::failureSeen, this, [this](const StreamFailure& f, bool loaded) {
        if (f.kind == StreamFailure::Kind::Stalled && loaded)
            slotLog(m_index,
                    QStringLiteral("Yayın donması veya uzun süreli yükleme kilitlenmesi algılandı (12sn). "
                                   "Yeniden başlatılıyor..."));
        else
            slotLog(m_index, (loaded ? QStringLiteral("Error: ") : QStringLiteral("Init failed: ")) +
                                 sanitizeUrlForLog(f.detail));
    });
    // The delay is logged in whole seconds by integer division: 2500 ms shows as 2.
    connect(m_session, &StreamSession::reconnectScheduled, this, [this](int attempt, int of, int delayMs) {
        slotLog(m_index, QStringLiteral("Bağlantı koptu. %1sn sonra yeniden bağlanılıyor (%2/%3)...")
                             .arg(delayMs / 1000)
                             .arg(attempt)
                             .arg(of));
    });
}

bool MultiViewSlot::isOnDemand() const {
    if (!m_entry)
        return false;
    const QString type = entryType(*m_entry);
    return type == typeMovie() || type == typeSeries();
}

bool MultiViewSlot::isLive() const {
    return m_entry && entryType(*m_entry) == typeLive();
}

QString MultiViewSlot::logo() const {
    return m_entry ? pictureAddress(m_entry->logo()) : QString();
}

QString MultiViewSlot::reconnectText() const {
    return m_screen->context()->t(QStringLiteral("reconnecting")) +
           QStringLiteral(" (%1/%2)...").arg(attempts()).arg(MultiViewScreen::kMaxAttempts);
}

// Loading is reported only for a slot with an entry that is neither failed nor reconnecting, so
// the overlays never show together.
bool MultiViewSlot::loading() const {
    return m_entry && !hasError() && !reconnecting() && m_session->loading();
}

bool MultiViewSlot::active() const {
    return m_screen->activeSlot() == m_index;
}

// Matches volumeFor: audible exactly when this slot would get volume 100.
bool MultiViewSlot::audible() const {
    return active() && !m_screen->muted();
}

StreamSession::Config MultiViewScreen::sessionConfig() const {
    StreamSession::Config c;
    c.player = context()->playerOptions();
    c.player.networkTimeoutSeconds = kNetworkTimeoutSeconds;
    // A slot standing still 12 s (buffering included) restarts; one without
    // a picture yet waits for the player's own time limit.
    c.checkEveryMs = kFreezeCheckMs;
    // One second under the freeze limit: with kFreezeSeconds of 12, a stall of 11000 ms triggers
    // the restart.
    c.stallLimitMs = (kFreezeSeconds - 1) * 1000;
    c.startLimitMs = 0;
    c.bufferingStalls = true;
    // kMaxAttempts equal delays: with 3 attempts of 2000 ms this gives {2000, 2000, 2000}.
    c.reconnectDelaysMs = QList<int>(kMaxAttempts, kReconnectDelayMs);
    c.reconnectOpenings = true;
    c.steadyMs = kSteadyMs;
    // A failed slot gives up its player instead of holding it.
    c.releaseOnFailure = true;
    return c;
}

MultiViewScreen::MultiViewScreen(AppContext* context, Catalogue channels)
    : Screen(context), m_catalogue(std::move(channels)), m_controlsTimer(context->clock()),
      m_numberEntry(new ChannelNumberEntry(context->clock(), this)), m_numberNoticeTimer(context->clock()) {
    // Numbers are assigned over the whole catalogue, using the numbering scheme chosen in
    // preferences.
    m_numbers =
        ChannelNumbers::assign(m_catalogue.channels, channelNumberingFromText(context->preferences().stringOr(
                                                         QString::fromLatin1(keys::kChannelNumbers))));
    connect(m_numberEntry, &ChannelNumberEntry::entered, this, &MultiViewScreen::playNumber);
    m_numberNoticeTimer.setSingleShot(true);
    m_numberNoticeTimer.setInterval(2000);
    // The unknown-number notice clears itself 2 s after it was last shown.
    connect(&m_numberNoticeTimer, &ClockTimer::timeout, this, [this] {
        m_numberNotice.clear();
        emit numberNoticeChanged();
    });
    // Opening the screen: the category maps, the controls, the freeze check.
    CategoryBuilder live, movies, series;
    // Entries whose type is not live, movie or series land in no map, so they cannot be zapped to
    // or picked here.
    for (const ChannelEntry& entry : m_catalogue.channels) {
        const QString type = entryType(entry);
        if (type == typeLive())
            live.add(entry);
        else if (type == typeMovie())
            movies.add(entry);
        else if (type == typeSeries())
            series.add(entry);
    }
    const ChannelOrganisation organisation = loadOrganisation(
        context->preferences(), activeProfileHash(context->preferences(), context->scrambler()));
    m_liveCats = live.organised(organisation.mode(BrowseMode::Live));
    m_movieCats = movies.organised(organisation.mode(BrowseMode::Movie));
    m_seriesCats = series.organised(organisation.mode(BrowseMode::Series));

    for (int i = 0; i < kSlots; ++i) {
        auto* s = new MultiViewSlot(this, i);
        m_slots[i] = s;
        // Each slot re-reads active and audible whenever the active slot or the mute state
        // changes.
        connect(this, &MultiViewScreen::activeSlotChanged, s, &MultiViewSlot::activeChanged);
    }
    m_controlsTimer.setSingleShot(true);
    m_controlsTimer.setInterval(kControlsHideMs);
    connect(&m_controlsTimer, &ClockTimer::timeout, this, [this] {
        if (m_closed)
            return;
        m_controlsVisible = false;
        emit controlsVisibleChanged();
    });
    // The screen opens with its controls visible and the hide timer running.
    _showControls();
    connect(this, &Screen::isCurrentChanged, this, &MultiViewScreen::onCurrentChanged);
}

MultiViewScreen::~MultiViewScreen() {
    closeAll();
}

MultiViewSlot* MultiViewScreen::slotAt(int slot) const {
    return validSlot(slot) ? m_slots[slot] : nullptr;
}

// Example: with slot 1 active and not muted, slot 1 gets 100 and slots 0, 2 and 3 get 0; when
// muted every slot gets 0.
int MultiViewScreen::volumeFor(int slot) const {
    return slot == m_activeSlot && !m_muted ? 100 : 0;
}

// Only 2 and 4 are accepted. Going to 2 clears slots 2 and 3 before the equality check, so it runs
// even when the count is already 2.
void MultiViewScreen::setSlotCount(int count) {
    if (count != 2 && count != 4)
        return;
    if (count == 2) {
        _clearSlot(2);
        _clearSlot(3);
        // The active slot must stay one that is shown.
        if (m_activeSlot >= 2)
            _selectActiveSlot(0);
    }
    if (count == m_slotCount)
        return;
    m_slotCount = count;
    emit layoutChanged();
}

// Every open resets zoom and alignment. A slot without an entry opens a bare entry holding only
// the url.
void MultiViewScreen::_initPlayer(int slot, const QString& url) {
    if (!validSlot(slot) || m_closed)
        return;
    MultiViewSlot* s = m_slots[slot];
    s->m_zoom = 1.0;
    s->m_alignment = QPointF();
    emit s->zoomChanged();
    const ChannelEntry entry = s->m_entry ? *s->m_entry : ChannelEntry{{ChannelEntry::Field::Url, url}};
    s->m_session->open(entry);
}

void MultiViewScreen::_disposePlayer(int slot) {
    if (!validSlot(slot))
        return;
    m_slots[slot]->m_session->release();
}

// No bounds check here: every caller checks validSlot first.
void MultiViewScreen::newEntry(int slot, const std::optional<ChannelEntry>& entry) {
    MultiViewSlot* s = m_slots[slot];
    s->m_entry = entry;
    emit s->stateChanged();
}

void MultiViewScreen::setSlotEntry(int slot, const ChannelEntry& entry) {
    if (!validSlot(slot) || m_closed)
        return;
    newEntry(slot, entry);
    _initPlayer(slot, entry.url());
}

void MultiViewScreen::refreshSlot(int slot) {
    if (!validSlot(slot) || !m_slots[slot]->m_entry)
        return;
    _initPlayer(slot, m_slots[slot]->m_entry->url());
}

// The session is released before the entry is cleared, so nothing of the old stream plays on while
// the slot already shows empty.
void MultiViewScreen::_clearSlot(int slot) {
    if (!validSlot(slot))
        return;
    MultiViewSlot* s = m_slots[slot];
    _disposePlayer(slot);
    newEntry(slot, std::nullopt);
    s->m_zoom = 1.0;
    s->m_alignment = QPointF();
    emit s->zoomChanged();
}

// Looks up the current entry's category in the map for its type (any type other than live or movie
// reads the series map), finds the entry there by url and steps by delta, wrapping round. If the
// category or url is absent, for example hidden by the organisation, nothing happens.
void MultiViewScreen::_changeChannel(int slot, int delta) {
    _showControls();
    if (!validSlot(slot) || !m_slots[slot]->m_entry)
        return;
    const ChannelEntry current = *m_slots[slot]->m_entry;
    const QString type = entryType(current);
    const CategoryMap& map = type == typeLive()    ? m_liveCats
                             : type == typeMovie() ? m_movieCats
                                                   : m_seriesCats;
    const QString category = entryCategory(current);
    for (const CategoryEntries& c : map) {
        if (c.name != category)
            continue;
        const QList<ChannelEntry>& list = c.entries;
        const QString url = current.url();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).url() != url)
                continue;
            const qsizetype n = list.size();
            // Wraps in both directions: n = 5, i = 0, delta = -1 gives ((-1 % 5) + 5) % 5 = 4, the
            // last entry.
            const qsizetype next = ((i + delta) % n + n) % n;
            setSlotEntry(slot, list.at(next));
            return;
        }
        return;
    }
}

void MultiViewScreen::_selectActiveSlot(int slot) {
    if (!validSlot(slot))
        return;
    // Choosing the slot that is already active only brings back the controls; volumes are left as
    // they are.
    if (slot == m_activeSlot) {
        _showControls();
        return;
    }
    m_activeSlot = slot;
    emit activeSlotChanged();
    _showControls();
    applyVolumes();
}

void MultiViewScreen::_toggleMute() {
    m_muted = !m_muted;
    // Emitted although the active slot is unchanged, so that every slot re-reads audible.
    emit activeSlotChanged();
    applyVolumes();
}

void MultiViewScreen::applyVolumes() {
    for (int i = 0; i < kSlots; ++i) {
        if (Player* player = m_slots[i]->player())
            player->setVolume(volumeFor(i));
    }
}

void MultiViewScreen::speakerTapped(int slot) {
    if (slot == m_activeSlot)
        _toggleMute();
    else
        _selectActiveSlot(slot);
}

void MultiViewScreen::_showControls() {
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        emit controlsVisibleChanged();
    }
    // Each call restarts the hide timer, so the controls stay up while the user keeps acting.
    m_controlsTimer.start();
}

void MultiViewScreen::_seekRelative(int slot, double seconds) {
    _showControls();
    if (!validSlot(slot) || !m_slots[slot]->player())
        return;
    Player* player = m_slots[slot]->player();
    // Clamped at 0, so rewinding near the start lands on the start.
    player->seekTo(std::max(0.0, player->position() + seconds));
}

void MultiViewScreen::seekSlotTo(int slot, double milliseconds) {
    _showControls();
    if (!validSlot(slot) || !m_slots[slot]->player())
        return;
    // Milliseconds become seconds: 90500 seeks to 90.5.
    m_slots[slot]->player()->seekTo(std::max(0.0, milliseconds / 1000));
}

void MultiViewScreen::_togglePlayPause(int slot) {
    _showControls();
    if (!validSlot(slot) || !m_slots[slot]->player())
        return;
    m_slots[slot]->player()->togglePause();
}

// Example: 3725 s gives hours 1, minutes 62 % 60 = 2, seconds 5, so "1:02:05"; 65 s gives "01:05";
// negative input gives "00:00".
QString MultiViewScreen::_formatDuration(double seconds) {
    const qint64 total = qint64(std::max(0.0, seconds));
    const qint64 hours = total / 3600;
    const QString minSec = QStringLiteral("%1:%2")
                               .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
                               .arg(total % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + minSec : minSec;
}

void MultiViewScreen::moveDivider(Divider divider, double pixels, double extent) {
    if (extent <= 0)
        return;
    double& split = m_splits[size_t(divider)];
    // The drag is taken as a fraction of the extent: a split of 0.5 moved 30 px over 600 px
    // becomes 0.55, then clamped to the allowed range.
    const double moved = std::clamp(split + pixels / extent, kSplitMin, kSplitMax);
    if (moved == split)
        return;
    split = moved;
    emit layoutChanged();
}

void MultiViewScreen::wheel(int slot, double dy, double x, double y, double w, double h) {
    if (!validSlot(slot) || slot != m_activeSlot)
        return;
    MultiViewSlot* s = m_slots[slot];
    if (dy < 0) {
        // Zooming in from no zoom anchors on the pointer, mapped to -1..1: x = 480 on w = 640
        // gives 0.5.
        if (s->m_zoom <= 1.01 && w > 0 && h > 0)
            s->m_alignment = QPointF(2 * x / w - 1, 2 * y / h - 1);
        // Rounded to tenths so repeated steps cannot drift: 1.0 goes to 1.1, 1.2 and so on, never
        // past 10.
        s->m_zoom = std::min(std::round((s->m_zoom + kZoomStep) * 10) / 10, kZoomMax);
    } else if (dy > 0) {
        s->m_zoom = std::max(std::round((s->m_zoom - kZoomStep) * 10) / 10, 1.0);
        // Back at no zoom the anchor returns to the centre.
        if (s->m_zoom <= 1)
            s->m_alignment = QPointF();
    } else {
        return;
    }
    emit s->zoomChanged();
}

void MultiViewScreen::playNumber(int number) {
    if (m_closed)
        return;
    const std::optional<qsizetype> index = m_numbers.indexOf(number);
    if (!index) {
        m_numberNotice = context()->t(QStringLiteral("channel_number_unknown")).arg(number);
        m_numberNoticeTimer.start();
        emit numberNoticeChanged();
        return;
    }
    // A known number always plays in the active slot, replacing whatever it showed.
    setSlotEntry(m_activeSlot, m_catalogue.channels.at(*index));
}

bool MultiViewScreen::handleSlotKey(int slot, int key) {
    if (!validSlot(slot))
        return false;
    // Number keys choose the active slot's channel by its number.
    if (slot == m_activeSlot && m_numberEntry->handleKey(key))
        return true;
    // Zapping needs the active slot with an entry; otherwise these keys are left to the caller by
    // returning false.
    const bool zaps = slot == m_activeSlot && m_slots[slot]->m_entry.has_value();
    switch (key) {
    case Qt::Key_Select:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        _selectActiveSlot(slot);
        return true;
    case Qt::Key_ChannelUp:
    case Qt::Key_PageUp:
        if (!zaps)
            return false;
        // Channel up goes to the previous entry in the category, channel down to the next.
        _changeChannel(slot, -1);
        return true;
    case Qt::Key_ChannelDown:
    case Qt::Key_PageDown:
        if (!zaps)
            return false;
        _changeChannel(slot, 1);
        return true;
    default:
        return false;
    }
}

int MultiViewScreen::neighbourSlot(int slot, int key) const {
    if (!validSlot(slot) || slot >= m_slotCount)
        return -1;
    // Slots 0 1 in the top row, 2 3 in the bottom row.
    const int row = slot / 2;
    const int column = slot % 2;
    int to = -1;
    switch (key) {
    case Qt::Key_Left:
        to = column == 1 ? slot - 1 : -1;
        break;
    case Qt::Key_Right:
        to = column == 0 ? slot + 1 : -1;
        break;
    case Qt::Key_Up:
        to = row == 1 ? slot - 2 : -1;
        break;
    case Qt::Key_Down:
        to = row == 0 ? slot + 2 : -1;
        break;
    default:
        break;
    }
    // Example: slot 1 with Key_Down gives 3, but -1 when only 2 slots are shown.
    return to >= 0 && to < m_slotCount ? to : -1;
}

void MultiViewScreen::_openChannelPicker(int slot) {
    if (!validSlot(slot) || m_closed)
        return;
    track(pickerTask(slot));
}

QCoro::Task<> MultiViewScreen::pickerTask(int slot) {
    QPointer<MultiViewScreen> self(this);
    auto* panel = new ChannelPickerPanel(slot, m_liveCats, m_movieCats, m_seriesCats,
                                         context()->t(QStringLiteral("select_channel_for_slot")));
    const DialogResult<ChannelEntry> chosen = co_await context()->dialogs()->show(panel);
    // The screen may have been deleted or closed while the dialog was open, so self and m_closed
    // are checked before touching any member.
    if (!self || m_closed)
        co_return;
    if (chosen.has_value())
        setSlotEntry(slot, *chosen);
}

void MultiViewScreen::_openFullscreen(int slot) {
    if (!validSlot(slot) || !m_slots[slot]->m_entry || m_closed)
        return;
    MultiViewSlot* s = m_slots[slot];
    // The slot's player is released before the full-screen player opens, and m_fullscreenSlot
    // remembers which slot to restart later.
    _disposePlayer(slot);
    m_fullscreenSlot = slot;
    context()->routes().openPlayer({*s->m_entry}, 0, 0, {});
}

void MultiViewScreen::onCurrentChanged() {
    if (!isCurrent() || m_fullscreenSlot < 0 || m_closed)
        return;
    // Back from the full-screen player: the slot starts its stream again from
    // the beginning (no resume seek).
    const int slot = std::exchange(m_fullscreenSlot, -1);
    if (m_slots[slot]->m_entry)
        _initPlayer(slot, m_slots[slot]->m_entry->url());
}

void MultiViewScreen::closeAll() {
    if (m_closed)
        return;
    m_closed = true;
    m_controlsTimer.stop();
    for (MultiViewSlot* s : m_slots) {
        // Disconnecting first means the session's last signals during release never reach the
        // slot; m_closed makes a second call, for example from the destructor, do nothing.
        s->m_session->disconnect(s);
        s->m_session->release();
    }
}

} // namespace korvala
