/*
 * Builds one channel's guide for a day and the chooser for a hand-made guide channel.
 * GuideRowModel holds rows that are all judged against a single "now". GuideChannelModel keeps
 * every guide channel with its folded search text, plus a list of indexes of the ones the filter
 * lets through. The screen's extra "automatic" row 0 sits in front of those. EpgGuideScreen asks
 * the guide for m_tvgId's programmes on the day m_dayOffset names and marks the rows the archive
 * can play. A choice is stored through the session, and then the channel is resolved again and the
 * rows rebuilt.
 */
#include "settings/epg_guide_screen.h"

#include "catalogue/catchup.h"
#include "catalogue/search_fold.h"
#include "guide/epg_service.h"
#include "guide/guide_names.h"
#include "platform/address_rule.h"
#include "platform/clock.h"
#include "session/profile_session.h"
#include "ui/app_context.h"
#include "ui/routes.h"

#include <QLocale>

namespace korvala {

GuideRowModel::GuideRowModel(QObject* parent) : QAbstractListModel(parent) {}

// The start is the part of timeRange() before " - ". Both comparisons are strict, so a programme
// starting exactly at now is Later, not Current.
GuideRowModel::Row GuideRowModel::rowOf(const EpgProgram& programme, const QDateTime& now) {
    Row row;
    row.start = programme.timeRange().section(QStringLiteral(" - "), 0, 0);
    row.title = programme.title;
    if (programme.start < now && now < programme.end) {
        row.look = Current;
        row.progress = programme.progress(now);
    } else {
        row.look = programme.end < now ? Past : Later;
        // One line: a description's own line breaks would make the row taller.
        row.desc = programme.desc.simplified();
    }
    return row;
}

void GuideRowModel::setRows(QList<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Scans from the top; buildRows uses one "now", so at most one row can match.
int GuideRowModel::currentRow() const {
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).look == Current)
            return i;
    }
    return -1;
}

int GuideRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GuideRowModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case StartRole:
        return row.start;
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case DescRole:
        return row.desc;
    case LookRole:
        return int(row.look);
    case ProgressRole:
        return row.progress;
    case ArchivedRole:
        return row.archived;
    default:
        return {};
    }
}

QHash<int, QByteArray> GuideRowModel::roleNames() const {
    return {{StartRole, "start"}, {TitleRole, "title"},       {DescRole, "desc"},
            {LookRole, "look"},   {ProgressRole, "progress"}, {ArchivedRole, "archived"}};
}

GuideChannelModel::GuideChannelModel(QObject* parent) : QAbstractListModel(parent) {}

// Name and id are folded into one text joined by a newline, so a filter term without a newline
// matches within one of them but never across both. Every channel is shown until setFilter narrows
// the list.
void GuideChannelModel::setChannels(const QList<std::pair<QString, QString>>& channels) {
    beginResetModel();
    m_all.clear();
    m_all.reserve(channels.size());
    for (const auto& [id, name] : channels)
        m_all.append({id, name, foldForSearch(name) + QLatin1Char('\n') + foldForSearch(id)});
    m_shown.clear();
    for (int i = 0; i < m_all.size(); ++i)
        m_shown.append(i);
    endResetModel();
}

// A filter that is empty after trimming shows every channel again.
void GuideChannelModel::setFilter(const QString& text) {
    const QString folded = foldForSearch(text.trimmed());
    beginResetModel();
    m_shown.clear();
    for (int i = 0; i < m_all.size(); ++i) {
        if (folded.isEmpty() || m_all[i].folded.contains(folded))
            m_shown.append(i);
    }
    endResetModel();
}

// Both the old and the new chosen row may be anywhere, so ChosenRole is announced for the whole
// range.
void GuideChannelModel::setChosen(const QString& channelId) {
    if (m_chosen == channelId)
        return;
    m_chosen = channelId;
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {ChosenRole});
}

// Row 0 and rows past the end give "". Row n maps through m_shown[n-1]: with m_shown = [4, 7], row
// 2 is m_all[7].
QString GuideChannelModel::channelAt(int row) const {
    if (row <= 0 || row > m_shown.size())
        return {};
    return m_all[m_shown[row - 1]].id;
}

// One more than the shown channels, for the automatic row 0.
int GuideChannelModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size()) + 1;
}

QVariant GuideChannelModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const QString id = channelAt(row);
    switch (role) {
    case ChannelIdRole:
        return id;
    case Qt::DisplayRole:
    case NameRole:
        // Row 0's id is "", so ChosenRole marks it exactly when no hand-made match is chosen.
        return row == 0 ? m_automaticName : m_all[m_shown[row - 1]].name;
    case ChosenRole:
        return id == m_chosen;
    default:
        return {};
    }
}

QHash<int, QByteArray> GuideChannelModel::roleNames() const {
    return {{ChannelIdRole, "channelId"}, {NameRole, "name"}, {ChosenRole, "chosen"}};
}

// m_rows is made in the initialiser list and m_channels before buildRows, so both models exist
// before the first build.
EpgGuideScreen::EpgGuideScreen(AppContext* context, QString tvgId, QString name, QString logo)
    : Screen(context), m_tvgId(std::move(tvgId)), m_name(std::move(name)), m_logo(pictureAddress(logo)),
      m_rows(new GuideRowModel(this)) {
    m_channels = new GuideChannelModel(this);
    buildRows();
}

// The match key is only set when the guide is loaded; otherwise canChoose stays false. The
// delegated constructor built the rows before m_entry and m_archiveDays were known, so they are
// built again here to get the archive marks.
EpgGuideScreen::EpgGuideScreen(AppContext* context, const ChannelEntry& entry)
    : EpgGuideScreen(context, context->epg().channelFor(entry), entry.name(), entry.logo()) {
    m_entry = entry;
    if (context->epg().isLoaded())
        m_matchKey = EpgService::matchKey(entry);
    if (const CatchupInfo archive = catchupOf(entry); archive.isValid())
        m_archiveDays = archive.days;
    buildRows();
}

// Offset 0 asks for today's programmes. Other offsets take local midnight of that day up to the
// next one: offset -2 spans midnight two days ago to midnight one day ago. Only programmes that
// began before now can be archived, and only when catchupAddress refuses nothing.
void EpgGuideScreen::buildRows() {
    // One "now" for every row, so exactly one programme can be current.
    const QDateTime now = context()->clock().now();
    if (m_dayOffset == 0) {
        m_programmes = context()->epg().getTodayPrograms(m_tvgId);
    } else {
        const QDateTime from(now.date().addDays(m_dayOffset), QTime(0, 0));
        m_programmes = context()->epg().programsBetween(m_tvgId, from, from.addDays(1));
    }
    QList<GuideRowModel::Row> rows;
    rows.reserve(m_programmes.size());
    for (const EpgProgram& p : std::as_const(m_programmes)) {
        GuideRowModel::Row row = GuideRowModel::rowOf(p, now);
        if (m_archiveDays > 0 && p.start < now)
            row.archived =
                catchupAddress(m_entry, p.start, p.end, now, p.catchupId).refusal == CatchupRefusal::None;
        rows.append(std::move(row));
    }
    m_rows->setRows(std::move(rows));
    emit programmesChanged();
}

QString EpgGuideScreen::dayText() const {
    if (m_dayOffset == 0)
        return context()->t(QStringLiteral("today_schedule"));
    const QLocale locale(context()->appLanguage());
    return locale.toString(context()->clock().now().date().addDays(m_dayOffset),
                           QStringLiteral("d MMMM dddd"));
}

// With 3 archive days: offset 0 checks 1 ≤ 3, offset -2 checks 3 ≤ 3, and offset -3 checks 4 ≤ 3
// and stops, so the earliest day is three back.
bool EpgGuideScreen::canGoBackADay() const {
    // The day before must still hold something of the archive.
    return m_archiveDays > 0 && -(m_dayOffset - 1) <= m_archiveDays;
}

bool EpgGuideScreen::previousDay() {
    if (!canGoBackADay())
        return false;
    --m_dayOffset;
    buildRows();
    return true;
}

bool EpgGuideScreen::nextDay() {
    if (!canGoOnADay())
        return false;
    ++m_dayOffset;
    buildRows();
    return true;
}

// Rows and programmes are built together, but both bounds are checked before indexing either.
void EpgGuideScreen::activate(int row) {
    if (row < 0 || row >= m_programmes.size() || row >= m_rows->rows().size() ||
        !m_rows->rows()[row].archived)
        return;
    // The channel alone: a zap from the programme has nowhere else to go.
    context()->routes().openCatchup({m_entry}, 0, m_programmes[row]);
}

// Empty when there is no entry or no stored match. If the matched id is not among the guide's
// channels, the id itself is shown in place of a name.
QString EpgGuideScreen::matchText() const {
    const EpgService& guide = context()->epg();
    const auto chosen = guide.manualMatches().constFind(m_matchKey);
    if (m_matchKey.isEmpty() || chosen == guide.manualMatches().constEnd())
        return {};
    for (const auto& [id, name] : guide.channelList()) {
        if (id == *chosen)
            return context()->t(QStringLiteral("epg_match_chosen")).arg(name);
    }
    return context()->t(QStringLiteral("epg_match_chosen")).arg(*chosen);
}

// The stored m_filter is applied again, so reopening keeps the search. With no stored match,
// value() gives "", which marks row 0.
void EpgGuideScreen::openChooser() {
    if (!canChoose() || m_choosing)
        return;
    // Made when first asked: a guide of 20,000 channels costs nothing until then.
    m_channels->setAutomaticName(context()->t(QStringLiteral("epg_match_automatic")));
    m_channels->setChannels(context()->epg().channelList());
    m_channels->setFilter(m_filter);
    m_channels->setChosen(context()->epg().manualMatches().value(m_matchKey));
    m_choosing = true;
    emit choosingChanged();
}

void EpgGuideScreen::closeChooser() {
    if (!m_choosing)
        return;
    m_choosing = false;
    emit choosingChanged();
}

void EpgGuideScreen::setChannelFilter(const QString& text) {
    if (text == m_filter)
        return;
    m_filter = text;
    m_channels->setFilter(text);
    emit channelFilterChanged();
}

// The match is stored and saved before channelFor runs, so the new match wins the lookup. Row 0
// passes "", which removes the match and returns to automatic matching.
void EpgGuideScreen::choose(int row) {
    if (!canChoose() || row < 0 || row >= m_channels->rowCount())
        return;
    const QString channel = m_channels->channelAt(row);
    context()->session().setGuideMatch(m_matchKey, channel);
    context()->savePreferences();
    m_channels->setChosen(channel);
    m_tvgId = context()->epg().channelFor(m_entry);
    buildRows();
    closeChooser();
}

void EpgGuideScreen::goBack() {
    if (m_choosing) {
        closeChooser();
        return;
    }
    Screen::goBack();
}

} // namespace korvala
