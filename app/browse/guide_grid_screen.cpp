/*
 * Builds a programme guide grid for the live channels. The constructor keeps the live entries the
 * user has not hidden, numbers them and orders their categories. rebuildRows turns the chosen
 * category into GuideGridChannels rows. Each row's day is laid out into contiguous GridBlocks only
 * when first asked for, and a GuideRowBlocks model exposes just the blocks inside the visible time
 * window. Focus is a row, a block and an anchor time that keeps the column across rows and days. A
 * tick repaints the blocks that "now" crossed, and a delayed preview plays the channel where the
 * focus rests.
 */
#include "browse/guide_grid_screen.h"

#include "catalogue/catchup.h"

#include "catalogue/channel_numbers.h"
#include "catalogue/channel_organisation.h"
#include "catalogue/content_type.h"
#include "guide/epg_service.h"
#include "guide/guide_names.h"
#include "platform/address_rule.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/stream_session.h"
#include "playback/watch_history.h"
#include "ui/app_context.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace korvala {

namespace {

constexpr qint64 kHourMs = 3600 * 1000;
constexpr double kPxPerMinute = 5;   // a half hour is 150 px
constexpr double kPxPerMinuteTv = 6; // 180 px on a television

qint64 msOf(const QDateTime& t) {
    return t.toMSecsSinceEpoch();
}

// A blank category reads as "Genel", as in the browser.
QString categoryOf(const ChannelEntry& e) {
    return e.category().trimmed().isEmpty() ? QStringLiteral("Genel") : e.category();
}

// Formats in local time, since fromMSecsSinceEpoch gives a local QDateTime by default.
QString clockText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm"));
}

} // namespace

// --- laying out a day -------------------------------------------------------------

QList<GridBlock> layOutGuideDay(const QList<EpgProgram>& programmes, qint64 dayStartMs, qint64 dayEndMs) {
    // The result covers [dayStartMs, dayEndMs) with no gap or overlap: programme blocks carry
    // their index into programmes, and stretches without one get -1. programmes must be sorted by
    // start for lower_bound to work. An empty list gives one -1 block over the whole day; a day
    // whose end is not after its start gives no blocks.
    QList<GridBlock> blocks;
    if (dayEndMs <= dayStartMs)
        return blocks;
    // Sorted by start: the first that starts in the day, and a few before it,
    // which may reach into the day from the one before.
    const auto firstInDay = std::lower_bound(programmes.cbegin(), programmes.cend(), dayStartMs,
                                             [](const EpgProgram& p, qint64 t) { return msOf(p.start) < t; });
    // Only the eight programmes before the first one starting in the day are checked for overlap
    // into it. For example, firstInDay at index 3 gives 3 - 8 = -5, so i starts at 0.
    qsizetype i = std::max<qsizetype>(0, (firstInDay - programmes.cbegin()) - 8);
    qint64 at = dayStartMs;
    for (; i < programmes.size(); ++i) {
        const EpgProgram& p = programmes[i];
        // A start is pulled up to where the previous block ended, so overlapping programmes are
        // trimmed rather than stacked. A programme from 10:15 to 11:00 after one ending at 10:30
        // becomes 10:30 to 11:00. A programme from the day before starts at the day start.
        const qint64 start = std::max(msOf(p.start), at);
        const qint64 end = std::min(msOf(p.end), dayEndMs);
        // With sorted starts, once a block would start at or after the day end, none after it can
        // fall inside the day.
        if (start >= dayEndMs)
            break;
        // This skips programmes that end before the day and those wholly covered by earlier ones,
        // such as most of the eight checked before the day.
        if (end <= start)
            continue; // no length left: no block
        if (start > at)
            blocks.append({at, start, -1});
        blocks.append({start, end, int(i)});
        // at is always the end of the last block appended, so the next block or gap starts exactly
        // there.
        at = end;
    }
    if (at < dayEndMs)
        blocks.append({at, dayEndMs, -1});
    return blocks;
}

// The blocks are contiguous, so the first block whose end is after t is the one holding t. For
// blocks [0,10) and [10,20), t = 10 gives 1, t = 5 gives 0, and t = 25 (past every end) gives the
// last block, 1. An empty list gives -1.
int blockAt(const QList<GridBlock>& blocks, qint64 t) {
    if (blocks.isEmpty())
        return -1;
    const auto it = std::upper_bound(blocks.cbegin(), blocks.cend(), t,
                                     [](qint64 time, const GridBlock& b) { return time < b.endMs; });
    return it == blocks.cend() ? int(blocks.size()) - 1 : int(it - blocks.cbegin());
}

// --- the models -------------------------------------------------------------------

GuideRowBlocks::GuideRowBlocks(QList<GridBlock> blocks, const QList<EpgProgram>* programmes,
                               qint64 dayStartMs, double pxPerMinute, QString noProgramme, QObject* parent)
    : QAbstractListModel(parent), m_blocks(std::move(blocks)), m_programmes(programmes),
      m_dayStartMs(dayStartMs), m_pxPerMinute(pxPerMinute), m_noProgramme(std::move(noProgramme)) {}

// The window is the run from the first block ending after fromMs to the last starting before toMs.
// Model rows are positions within that run, so their indices shift when it moves; that is why the
// model is reset rather than given inserts and removes.
void GuideRowBlocks::setWindow(qint64 fromMs, qint64 toMs) {
    int first = 0;
    while (first < m_blocks.size() && m_blocks[first].endMs <= fromMs)
        ++first;
    int last = first;
    while (last < m_blocks.size() && m_blocks[last].startMs < toMs)
        ++last;
    // An unchanged run leaves the model alone, so the view keeps its delegates.
    if (first == m_first && last == m_last)
        return;
    beginResetModel();
    m_first = first;
    m_last = last;
    endResetModel();
}

// Only blocks inside the window are checked. A block looks different when now crossed its start or
// its end. Going from 10:59 to 11:01 changes a 10:00–11:00 block from "now" to "past", and an
// 11:00–12:00 block from "later" to "now".
void GuideRowBlocks::setNow(qint64 nowMs) {
    const qint64 before = m_nowMs;
    m_nowMs = nowMs;
    for (int i = m_first; i < m_last; ++i) {
        const GridBlock& b = m_blocks[i];
        // Only the blocks the change of time passed over look different now.
        const bool changed =
            (before < b.startMs) != (nowMs < b.startMs) || (before < b.endMs) != (nowMs < b.endMs);
        // Rows are numbered from m_first, so the block index is shifted into the window.
        if (changed)
            emit dataChanged(index(i - m_first), index(i - m_first), {LookRole});
    }
}

// Emptying the blocks and forgetting the programme list makes rowCount 0 and data() return
// nothing, so delegates still bound until deleteLater runs read nothing of the old guide.
void GuideRowBlocks::detach() {
    beginResetModel();
    m_blocks.clear();
    m_programmes = nullptr;
    m_first = m_last = 0;
    endResetModel();
}

// A gap is "none" whatever the time. Otherwise a block that ended at or before now is "past", one
// that has started is "now", and the rest are "later".
QString GuideRowBlocks::look(const GridBlock& block) const {
    if (block.programme < 0)
        return QStringLiteral("none");
    if (block.endMs <= m_nowMs)
        return QStringLiteral("past");
    return block.startMs <= m_nowMs ? QStringLiteral("now") : QStringLiteral("later");
}

int GuideRowBlocks::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_last - m_first;
}

// A block has no programme when it is a gap, when the model was detached, or when its index lies
// outside the list.
QVariant GuideRowBlocks::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_last - m_first)
        return {};
    const GridBlock& b = m_blocks[m_first + index.row()];
    const EpgProgram* p = b.programme >= 0 && m_programmes && b.programme < m_programmes->size()
                              ? &m_programmes->at(b.programme)
                              : nullptr;
    switch (role) {
    case WidthRole:
        // Width is minutes times pixels per minute: a 30-minute block at 5 px per minute is 150
        // px.
        return double(b.endMs - b.startMs) / 60000.0 * m_pxPerMinute;
    case TitleRole:
        return p ? p->title : m_noProgramme;
    case TimeRole:
        return p ? clockText(msOf(p->start)) + QStringLiteral(" - ") + clockText(msOf(p->end)) : QString();
    case LookRole:
        return look(b);
    case XRole:
        // X is measured from the day start, so a block starting at 01:00 sits at 60 × 5 = 300 px.
        return double(b.startMs - m_dayStartMs) / 60000.0 * m_pxPerMinute;
    case IndexRole:
        // This is the index into the whole day's blocks, not the window row, and it is the value
        // focusCell expects.
        return m_first + index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> GuideRowBlocks::roleNames() const {
    return {{WidthRole, "blockWidth"}, {TitleRole, "title"}, {TimeRole, "time"},
            {LookRole, "look"},        {XRole, "blockX"},    {IndexRole, "blockIndex"}};
}

void GuideGridChannels::setRows(QList<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int GuideGridChannels::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GuideGridChannels::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows[index.row()];
    switch (role) {
    case NameRole:
        return r.entry.name();
    case LogoRole:
        return pictureAddress(r.entry.logo());
    case HasGuideRole:
        return r.hasGuide;
    case NumberRole:
        return r.number;
    case CatchupRole:
        return r.catchup;
    default:
        return {};
    }
}

QHash<int, QByteArray> GuideGridChannels::roleNames() const {
    return {{NameRole, "name"},
            {LogoRole, "logo"},
            {HasGuideRole, "hasGuide"},
            {NumberRole, "number"},
            {CatchupRole, "catchup"}};
}

// --- the screen -------------------------------------------------------------------

GuideGridScreen::GuideGridScreen(AppContext* context, const Catalogue& catalogue)
    : Screen(context), m_channels(new GuideGridChannels(this)),
      m_pxPerMinute(context->isTvMode() ? kPxPerMinuteTv : kPxPerMinute), m_tick(context->clock()),
      m_previewDelay(context->clock()) {
    // The user's organisation of the live lists: hidden categories and
    // channels stay out, categories come in the user's order.
    Preferences& prefs = context->preferences();
    // The organisation belongs to the active profile; only its live-mode part is used here.
    const ChannelOrganisation organisation =
        loadOrganisation(prefs, activeProfileHash(prefs, context->scrambler()));
    const ModeOrganisation& live = organisation.mode(BrowseMode::Live);
    // Channels without a number get 0 from numberOf and are not stored, so m_numbers.value yields
    // 0 for them as well.
    const ChannelNumbers numbers = ChannelNumbers::assign(
        catalogue.channels, channelNumberingFromText(prefs.stringOr(QLatin1String(keys::kChannelNumbers))));
    // provider collects the visible categories in the order they first appear in the catalogue;
    // seen keeps out duplicates.
    QStringList provider;
    QSet<QString> seen;
    for (const ChannelEntry& e : catalogue.channels) {
        if (e.type() != typeLive())
            continue;
        const QString category = categoryOf(e);
        if (live.hiddenCategories.contains(category) || live.isHidden(e))
            continue;
        m_live.append(e);
        if (const int n = numbers.numberOf(e))
            m_numbers.insert(e.url(), n);
        if (!seen.contains(category)) {
            seen.insert(category);
            provider << category;
        }
    }
    // Entry 0 is the empty string, which rebuildRows reads as every category.
    m_categories << QString();
    m_categories << orderedCategories(provider, live);
    if (!live.categoryOrder.isEmpty()) {
        QHash<QString, int> rank;
        for (int i = 1; i < m_categories.size(); ++i)
            rank.insert(m_categories[i], i);
        // The stable sort groups channels by the rank of their category while keeping catalogue
        // order within each group.
        std::stable_sort(m_live.begin(), m_live.end(), [&](const ChannelEntry& a, const ChannelEntry& b) {
            return rank.value(categoryOf(a)) < rank.value(categoryOf(b));
        });
    }
    // When the preview is off, m_preview stays null, and every preview path checks it.
    m_previewOn = context->preferences().boolOr(QLatin1String(keys::kGuideGridPreview), true);
    if (m_previewOn) {
        m_preview = new StreamSession(context, StreamSession::previewConfig(*context), this);
        connect(m_preview, &StreamSession::stateChanged, this, &GuideGridScreen::previewChanged);
        connect(m_preview, &StreamSession::playerChanged, this, &GuideGridScreen::previewChanged);
    }
    m_previewDelay.setSingleShot(true);
    m_previewDelay.setInterval(kPreviewDelayMs);
    // startPreview runs only through this single-shot delay, so a channel plays only after the
    // focus has rested on it.
    connect(&m_previewDelay, &ClockTimer::timeout, this, &GuideGridScreen::startPreview);

    m_nowMs = context->clock().nowMs();
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &ClockTimer::timeout, this, &GuideGridScreen::tick);
    m_tick.start();

    // A guide that arrives or changes while the grid is open is drawn again.
    EpgService& epg = context->epg();
    // Rows are rebuilt because whether a channel has guide data, and the data itself, may have
    // changed.
    const auto guideMoved = [this] {
        rebuildRows();
        emit guideChanged();
    };
    connect(&epg, &EpgService::isLoadedChanged, this, guideMoved);
    connect(&epg, &EpgService::channelsMatched, this, guideMoved);
    connect(&epg, &EpgService::updatedChanged, this, guideMoved);
    connect(this, &Screen::isCurrentChanged, this, [this] {
        if (!m_preview)
            return;
        if (isCurrent())
            schedulePreview();
        else
            m_preview->stop(); // the player screen plays it now
    });

    // setDay must come first: rebuildRows ends in focusAtAnchor, which needs the day bounds and
    // anchor.
    m_day = context->clock().now().date();
    m_anchorMs = m_nowMs;
    setDay(m_day);
    rebuildRows();
}

GuideGridScreen::~GuideGridScreen() {
    if (m_preview) {
        // Disconnecting first keeps the session's signals from reaching this screen while it is
        // being destroyed.
        m_preview->disconnect(this);
        m_preview->release();
    }
}

QString GuideGridScreen::dayText() const {
    const QLocale locale(context()->appLanguage());
    return locale.toString(m_day, QStringLiteral("d MMMM dddd"));
}

// This compares with m_nowMs, which tick keeps current, so the answer changes at midnight.
bool GuideGridScreen::isToday() const {
    return m_day == QDateTime::fromMSecsSinceEpoch(m_nowMs).date();
}

bool GuideGridScreen::canGoBackADay() const {
    // measureReach leaves 0 when no shown channel has guide reach, and 0 blocks going back.
    // Otherwise going back needs guide data that starts before this day.
    return m_reachStartMs > 0 && m_reachStartMs < m_dayStartMs;
}

bool GuideGridScreen::canGoOnADay() const {
    // Going forward needs guide data that ends after this day.
    return m_reachEndMs > m_dayEndMs;
}

bool GuideGridScreen::guideLoaded() const {
    return context()->epg().isLoaded();
}

void GuideGridScreen::setDay(const QDate& day) {
    m_day = day;
    // Both bounds are local midnights, so a day across a daylight-saving change spans 23 or 25
    // hours.
    m_dayStartMs = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
    m_dayEndMs = QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    // Until the view says what it shows: the hours around the time the focus stands at.
    const qint64 anchor = std::clamp(m_anchorMs, m_dayStartMs, m_dayEndMs);
    // For example, an anchor at 20:00 gives a window from 17:00 to 02:00 of the next day.
    m_windowFromMs = anchor - 3 * kHourMs;
    m_windowToMs = anchor + 6 * kHourMs;
    // Existing row models were laid out for the old day and must go.
    dropBlocks();
    emit dayChanged();
}

void GuideGridScreen::showStretch(double fromX, double toX) {
    // Pixels become time from the day start: x = 300 at 5 px per minute is 60 minutes, so 01:00.
    const qint64 from = m_dayStartMs + qint64(fromX / m_pxPerMinute * 60000.0);
    const qint64 to = m_dayStartMs + qint64(toX / m_pxPerMinute * 60000.0);
    // A stretch already inside the window changes nothing. Otherwise the window is widened by two
    // hours on each side and given to every existing row model; models made later take it in
    // rowBlocks.
    if (from >= m_windowFromMs && to <= m_windowToMs)
        return;
    // Two hours on either side: moving along time remakes a row's blocks
    // once in a while, not at every step.
    m_windowFromMs = from - 2 * kHourMs;
    m_windowToMs = to + 2 * kHourMs;
    for (GuideRowBlocks* b : std::as_const(m_blocks))
        b->setWindow(m_windowFromMs, m_windowToMs);
}

void GuideGridScreen::dropBlocks() {
    // Delegates still showing a model let go of it when it is deleted; until
    // then it is empty and reads nothing of a guide that may be gone.
    for (GuideRowBlocks* b : std::as_const(m_blocks)) {
        b->detach();
        b->deleteLater();
    }
    // The generation goes up with each drop.
    ++m_blocksGeneration;
    m_blocks.clear();
}

void GuideGridScreen::rebuildRows() {
    EpgService& epg = context()->epg();
    const QString category = m_categories.value(m_categoryIndex);
    // The focused entry is copied before setRows replaces the rows that `focused` points into;
    // afterwards only whether it was non-null is read.
    const ChannelEntry* focused =
        m_focusRow < m_channels->rows().size() ? &m_channels->rows()[m_focusRow].entry : nullptr;
    const ChannelEntry keep = focused ? *focused : ChannelEntry();
    QList<GuideGridChannels::Row> rows;
    for (const ChannelEntry& e : std::as_const(m_live)) {
        if (!category.isEmpty() && categoryOf(e) != category)
            continue;
        const QString id = epg.channelFor(e);
        // A row has a guide only when the EPG matched the entry to an id and holds data for that
        // id.
        const bool has = !id.isEmpty() && epg.hasData(id);
        if (m_onlyWithGuide && !has)
            continue;
        rows.append({e, id, has, m_numbers.value(e.url()), catchupOf(e).isValid()});
    }
    // m_blocks is keyed by row index, so its models must go before the rows change.
    dropBlocks();
    m_channels->setRows(std::move(rows));
    measureReach();
    // The focus stays on its channel when it is still there.
    int row = 0;
    if (focused) {
        for (int i = 0; i < m_channels->rows().size(); ++i) {
            if (m_channels->rows()[i].entry.isSameEntry(keep)) {
                row = i;
                break;
            }
        }
    }
    emit filterChanged();
    emit dayChanged();
    // If the kept channel is gone, row stays 0 and focus moves to the first row.
    focusAtAnchor(row);
}

void GuideGridScreen::measureReach() {
    m_reachStartMs = m_reachEndMs = 0;
    const EpgService& epg = context()->epg();
    for (const GuideGridChannels::Row& r : m_channels->rows()) {
        const std::optional<std::pair<qint64, qint64>> reach =
            r.hasGuide ? epg.reachOf(r.channelId) : std::nullopt;
        if (!reach)
            continue;
        // 0 means no start found yet, so the first reach sets it and later ones take the minimum.
        m_reachStartMs = m_reachStartMs == 0 ? reach->first : std::min(m_reachStartMs, reach->first);
        m_reachEndMs = std::max(m_reachEndMs, reach->second);
    }
}

// Returns null for a row out of range or a row without guide data.
const QList<EpgProgram>* GuideGridScreen::programmesOf(int row) const {
    if (row < 0 || row >= m_channels->rows().size())
        return nullptr;
    const GuideGridChannels::Row& r = m_channels->rows()[row];
    return r.hasGuide ? context()->epg().programmesOf(r.channelId) : nullptr;
}

GuideRowBlocks* GuideGridScreen::rowBlocks(int row) {
    if (row < 0 || row >= m_channels->rows().size())
        return nullptr;
    // Models are made once per row and cached until the next dropBlocks.
    if (GuideRowBlocks* made = m_blocks.value(row))
        return made;
    const QList<EpgProgram>* list = programmesOf(row);
    // A row without guide data gets a single gap block over the whole day, so the focus and
    // blockAt always find a block.
    auto* blocks = new GuideRowBlocks(list ? layOutGuideDay(*list, m_dayStartMs, m_dayEndMs)
                                           : QList<GridBlock>{{m_dayStartMs, m_dayEndMs, -1}},
                                      list, m_dayStartMs, m_pxPerMinute,
                                      context()->t(QStringLiteral("no_epg_data")), this);
    // A new model takes the current time and window, as the models already made do.
    blocks->setNow(m_nowMs);
    blocks->setWindow(m_windowFromMs, m_windowToMs);
    m_blocks.insert(row, blocks);
    return blocks;
}

const QList<GridBlock>& GuideGridScreen::blocksOf(int row) {
    // The static empty list lets an invalid row still return a valid reference.
    static const QList<GridBlock> none;
    GuideRowBlocks* b = rowBlocks(row);
    return b ? b->blocks() : none;
}

// The anchor moves only when given, so up and down moves keep the time column. The preview is
// rescheduled on a new row, or when the preview is not of this row; schedulePreview returns early
// if this row already plays.
void GuideGridScreen::setFocus(int row, int block, std::optional<qint64> anchor) {
    const bool rowChanged = row != m_focusRow;
    m_focusRow = row;
    m_focusBlock = block;
    if (anchor)
        m_anchorMs = *anchor;
    emit focusChanged();
    if (rowChanged || !m_preview || m_previewRow != row)
        schedulePreview();
}

void GuideGridScreen::focusAtAnchor(int row) {
    // With no rows the focus is (0, 0), and every key handler checks for this.
    if (m_channels->rows().isEmpty()) {
        m_focusRow = m_focusBlock = 0;
        emit focusChanged();
        return;
    }
    // Page moves can overshoot: from row 3 with 8 rows to a page, 3 - 8 = -5 is clamped to 0.
    row = std::clamp(row, 0, int(m_channels->rows().size()) - 1);
    // Clamping to the day end minus 1 lands a late anchor in the day's last block. The max with 0
    // covers the -1 blockAt returns for no blocks.
    const qint64 t = std::clamp(m_anchorMs, m_dayStartMs, m_dayEndMs - 1);
    setFocus(row, std::max(0, blockAt(blocksOf(row), t)));
}

const EpgProgram* GuideGridScreen::focusedProgramme() const {
    // Reads only models already made, so this const getter never lays out a row.
    const GuideRowBlocks* b = m_blocks.value(m_focusRow);
    const QList<EpgProgram>* list = programmesOf(m_focusRow);
    if (!b || !list || m_focusBlock < 0 || m_focusBlock >= b->blocks().size())
        return nullptr;
    // A gap block has programme -1 and gives null.
    const int p = b->blocks()[m_focusBlock].programme;
    return p >= 0 && p < list->size() ? &list->at(p) : nullptr;
}

double GuideGridScreen::focusStartX() const {
    const GuideRowBlocks* b = m_blocks.value(m_focusRow);
    // Returns 0 when the focused row has no model yet.
    return b && m_focusBlock < b->blocks().size() ? xOf(b->blocks()[m_focusBlock].startMs) : 0;
}

double GuideGridScreen::focusEndX() const {
    const GuideRowBlocks* b = m_blocks.value(m_focusRow);
    return b && m_focusBlock < b->blocks().size() ? xOf(b->blocks()[m_focusBlock].endMs) : 0;
}

QString GuideGridScreen::detailTitle() const {
    if (const EpgProgram* p = focusedProgramme())
        return p->title;
    // With rows but no programme under the focus, the "no guide data" text is shown.
    return m_channels->rows().isEmpty() ? QString() : context()->t(QStringLiteral("no_epg_data"));
}

QString GuideGridScreen::detailTime() const {
    const EpgProgram* p = focusedProgramme();
    if (!p)
        return {};
    const QLocale locale(context()->appLanguage());
    return locale.toString(p->start.date(), QStringLiteral("d MMMM dddd")) + QStringLiteral(", ") +
           clockText(msOf(p->start)) + QStringLiteral(" - ") + clockText(msOf(p->end));
}

QString GuideGridScreen::detailText() const {
    const EpgProgram* p = focusedProgramme();
    return p ? p->desc : QString();
}

QString GuideGridScreen::detailChannel() const {
    return m_focusRow < m_channels->rows().size() ? m_channels->rows()[m_focusRow].entry.name() : QString();
}

QString GuideGridScreen::detailAction() const {
    const EpgProgram* p = focusedProgramme();
    if (!p)
        return {};
    // A running programme offers live viewing. A future programme, or a channel without catchup,
    // offers nothing. A past programme offers catchup, or the catchup address's refusal text.
    const QDateTime now = context()->clock().now();
    if (p->start <= now && now < p->end)
        return context()->t(QStringLiteral("catchup_watch_live"));
    if (p->start > now || !m_channels->rows()[m_focusRow].catchup)
        return {};
    const CatchupAddress address =
        catchupAddress(m_channels->rows()[m_focusRow].entry, p->start, p->end, now, p->catchupId);
    return context()->t(address.refusal == CatchupRefusal::None ? QStringLiteral("catchup_watch")
                                                                : catchupRefusalKey(address.refusal));
}

// --- keys -------------------------------------------------------------------------

bool GuideGridScreen::moveLeft() {
    if (m_channels->rows().isEmpty())
        return false;
    // Stepping to the previous block moves the anchor to its start, so later row moves keep that
    // time.
    if (m_focusBlock > 0) {
        const GridBlock& b = blocksOf(m_focusRow)[m_focusBlock - 1];
        setFocus(m_focusRow, m_focusBlock - 1, b.startMs);
        return true;
    }
    // Along time into the day before, on its last block.
    if (!canGoBackADay())
        return false;
    // setDay drops every model, so blocksOf lays out the focused row for the new day before its
    // last block is taken.
    setDay(m_day.addDays(-1));
    const QList<GridBlock>& blocks = blocksOf(m_focusRow);
    setFocus(m_focusRow, int(blocks.size()) - 1, blocks.last().startMs);
    return true;
}

bool GuideGridScreen::moveRight() {
    if (m_channels->rows().isEmpty())
        return false;
    const QList<GridBlock>& blocks = blocksOf(m_focusRow);
    if (m_focusBlock + 1 < blocks.size()) {
        setFocus(m_focusRow, m_focusBlock + 1, blocks[m_focusBlock + 1].startMs);
        return true;
    }
    if (!canGoOnADay())
        return false;
    // The new day's first block is focused, with the anchor at that day's start.
    setDay(m_day.addDays(1));
    setFocus(m_focusRow, 0, m_dayStartMs);
    return true;
}

bool GuideGridScreen::moveUp() {
    if (m_focusRow <= 0)
        return false;
    // Up and down keep the anchor time, so focusAtAnchor picks the block under it in the new row.
    focusAtAnchor(m_focusRow - 1);
    return true;
}

bool GuideGridScreen::moveDown() {
    if (m_focusRow + 1 >= m_channels->rows().size())
        return false;
    focusAtAnchor(m_focusRow + 1);
    return true;
}

bool GuideGridScreen::pageUp() {
    if (m_focusRow <= 0)
        return false;
    // The page size may overshoot past row 0; focusAtAnchor clamps it.
    focusAtAnchor(m_focusRow - m_pageRows);
    return true;
}

bool GuideGridScreen::pageDown() {
    if (m_focusRow + 1 >= m_channels->rows().size())
        return false;
    focusAtAnchor(m_focusRow + m_pageRows);
    return true;
}

void GuideGridScreen::goToNow() {
    // Now is read again rather than waiting for the next tick, so the day and focus match the
    // clock at once.
    m_nowMs = context()->clock().nowMs();
    const QDate today = QDateTime::fromMSecsSinceEpoch(m_nowMs).date();
    if (today != m_day)
        setDay(today);
    m_anchorMs = m_nowMs;
    focusAtAnchor(m_focusRow);
}

bool GuideGridScreen::previousDay() {
    if (!canGoBackADay())
        return false;
    // The anchor moves a full 24 hours so the focus stays at about the same time of day: 21:00
    // becomes 21:00 the day before.
    m_anchorMs -= 24LL * 3600 * 1000;
    setDay(m_day.addDays(-1));
    focusAtAnchor(m_focusRow);
    return true;
}

bool GuideGridScreen::nextDay() {
    if (!canGoOnADay())
        return false;
    m_anchorMs += 24LL * 3600 * 1000;
    setDay(m_day.addDays(1));
    focusAtAnchor(m_focusRow);
    return true;
}

// row and block come from the view, with block as given by IndexRole over the whole day; invalid
// pairs are ignored.
void GuideGridScreen::focusCell(int row, int block) {
    if (row < 0 || row >= m_channels->rows().size())
        return;
    const QList<GridBlock>& blocks = blocksOf(row);
    if (block < 0 || block >= blocks.size())
        return;
    setFocus(row, block, std::max(blocks[block].startMs, m_dayStartMs));
}

void GuideGridScreen::activate() {
    if (m_channels->rows().isEmpty())
        return;
    const GridBlock* block = nullptr;
    const QList<GridBlock>& blocks = blocksOf(m_focusRow);
    if (m_focusBlock >= 0 && m_focusBlock < blocks.size())
        block = &blocks[m_focusBlock];
    const qint64 now = context()->clock().nowMs();
    // Running means the focused block covers the current time, gap or not; that opens the channel
    // live.
    const bool running = block && block->startMs <= now && now < block->endMs;
    // A stretch without a programme at the current time still is the channel now.
    if (!running) {
        const EpgProgram* p = focusedProgramme();
        const GuideGridChannels::Row& row = m_channels->rows()[m_focusRow];
        // A past programme on a catchup channel opens the archive only when the catchup address
        // has no refusal.
        if (p && row.catchup && p->end <= QDateTime::fromMSecsSinceEpoch(now) &&
            catchupAddress(row.entry, p->start, p->end, context()->clock().now(), p->catchupId).refusal ==
                CatchupRefusal::None) {
            // The preview is stopped before the player opens, since that screen plays the stream
            // from here on.
            if (m_preview)
                m_preview->stop();
            context()->routes().openCatchup(playList(), m_focusRow, *p);
            return;
        }
        // Anything else shows its details; a past programme the archive no
        // longer holds says why in them.
        if (!m_detailsOpen && block && block->programme >= 0) {
            m_detailsOpen = true;
            emit detailsOpenChanged();
        }
        return;
    }
    if (m_preview)
        m_preview->stop();
    // The play list is every shown row in order, so m_focusRow is the start index within it.
    context()->routes().openPlayer(playList(), m_focusRow, 0, {});
}

QList<ChannelEntry> GuideGridScreen::playList() const {
    QList<ChannelEntry> list;
    list.reserve(m_channels->rows().size());
    for (const GuideGridChannels::Row& r : m_channels->rows())
        list.append(r.entry);
    return list;
}

void GuideGridScreen::closeDetails() {
    if (!m_detailsOpen)
        return;
    m_detailsOpen = false;
    emit detailsOpenChanged();
}

void GuideGridScreen::goBack() {
    // Back first closes open details and only then leaves the screen.
    if (m_detailsOpen) {
        closeDetails();
        return;
    }
    Screen::goBack();
}

// Index 0 is every category; an out-of-range or unchanged index does nothing.
void GuideGridScreen::setCategoryIndex(int index) {
    if (index < 0 || index >= m_categories.size() || index == m_categoryIndex)
        return;
    m_categoryIndex = index;
    rebuildRows();
}

void GuideGridScreen::setOnlyWithGuide(bool only) {
    if (only == m_onlyWithGuide)
        return;
    m_onlyWithGuide = only;
    rebuildRows();
}

void GuideGridScreen::tick() {
    // Each model repaints only the blocks whose look changed.
    m_nowMs = context()->clock().nowMs();
    for (GuideRowBlocks* b : std::as_const(m_blocks))
        b->setNow(m_nowMs);
    emit nowChanged();
}

// --- the preview ------------------------------------------------------------------

Player* GuideGridScreen::previewPlayer() const {
    return m_preview ? m_preview->player() : nullptr;
}

bool GuideGridScreen::previewShown() const {
    // The preview counts as shown only with a player and a state other than Idle or Failed.
    return m_preview && m_preview->player() && m_preview->state() != StreamSession::State::Idle &&
           m_preview->state() != StreamSession::State::Failed;
}

void GuideGridScreen::schedulePreview() {
    if (!m_preview || !isCurrent() || m_channels->rows().isEmpty())
        return;
    // The row already previewing, and not idle, keeps playing.
    if (m_previewRow == m_focusRow && m_preview->state() != StreamSession::State::Idle)
        return;
    // Moving across channels stops the one before at once; the next plays
    // only where the focus rests.
    m_preview->stop();
    m_previewRow = -1;
    m_previewDelay.start();
}

void GuideGridScreen::startPreview() {
    // These are checked again because the screen may have been left, or the rows changed, during
    // the delay.
    if (!m_preview || !isCurrent() || m_focusRow >= m_channels->rows().size())
        return;
    m_previewRow = m_focusRow;
    m_preview->open(m_channels->rows()[m_focusRow].entry);
    emit previewChanged();
}

} // namespace korvala
