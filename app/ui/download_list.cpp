/*
 * A list model of this run's downloads that also sums their progress for the chip. add() puts a
 * running row at the top and returns an id. The downloader then feeds bytes through setReceived()
 * and ends the row once with finish(). The views' cancel() and openFolder() only emit requests for
 * the downloader to act on. Rows are found by id through rowOf(), because each new row shifts the
 * older ones down. m_running counts the rows still running and changes only in add() and finish().
 */
#include "ui/download_list.h"

#include "ui/app_context.h"

#include <cmath>

namespace korvala {

namespace {

QString stateName(DownloadList::State state) {
    switch (state) {
    case DownloadList::State::Running:
        return QStringLiteral("running");
    case DownloadList::State::Done:
        return QStringLiteral("done");
    case DownloadList::State::Failed:
        return QStringLiteral("failed");
    case DownloadList::State::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

// Whole percent of received out of declared, rounded and capped at 100, or -1 when the size is
// unknown. For example, 420 of 1000 bytes gives 42, and 1200 of 1000 gives 100.
int percentOf(qint64 received, qint64 declared) {
    if (declared < 1)
        return -1;
    return int(qMin<qint64>(100, std::llround(100.0 * double(received) / double(declared))));
}

} // namespace

DownloadList::DownloadList(AppContext* context, QObject* parent)
    : QAbstractListModel(parent), m_context(context) {}

int DownloadList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant DownloadList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item& item = m_items[index.row()];
    switch (role) {
    case NameRole:
        return item.name;
    case StateRole:
        return stateName(item.state);
    case HasProgressRole:
        // A finished download shows a full bar even when its size was never known.
        return item.state == State::Done || item.percent >= 0;
    case ProgressRole:
        return item.state == State::Done ? 1.0 : item.percent < 0 ? 0.0 : item.percent / 100.0;
    case ProgressTextRole:
        return stateText(item);
    case DetailRole:
        return item.detail;
    default:
        return {};
    }
}

QHash<int, QByteArray> DownloadList::roleNames() const {
    return {{NameRole, "name"},
            {StateRole, "state"},
            {HasProgressRole, "hasProgress"},
            {ProgressRole, "progress"},
            {ProgressTextRole, "progressText"},
            {DetailRole, "detail"}};
}

QString DownloadList::stateText(const Item& item) const {
    switch (item.state) {
    case State::Running:
        return item.percent < 0 ? m_context->t(QStringLiteral("downloading"))
                                : QLatin1Char('%') + QString::number(item.percent);
    case State::Done:
        return m_context->t(QStringLiteral("download_complete"));
    case State::Failed:
        return m_context->t(QStringLiteral("download_error"));
    case State::Cancelled:
        return m_context->t(QStringLiteral("download_cancelled"));
    }
    return {};
}

double DownloadList::progress() const {
    // Bytes of all running downloads of a known size together, so a big film
    // weighs more than a short episode.
    qint64 received = 0;
    qint64 declared = 0;
    for (const Item& item : m_items) {
        if (item.state == State::Running && item.declared >= 1) {
            // Each item's bytes are capped, so one download that passes its declared size cannot
            // push the total up. For example, 900 of 1000 bytes plus 0 of 100 makes 900 of 1100,
            // which gives 82 and so 0.82.
            received += qMin(item.received, item.declared);
            declared += item.declared;
        }
    }
    return declared < 1 ? -1.0 : percentOf(received, declared) / 100.0;
}

QString DownloadList::progressText() const {
    const double p = progress();
    return p < 0 ? m_context->t(QStringLiteral("downloading"))
                 : QLatin1Char('%') + QString::number(qRound(p * 100));
}

int DownloadList::add(const QString& name) {
    const int id = m_nextId++;
    beginInsertRows({}, 0, 0);
    // A new row starts with no known size: percent -1, nothing received, declared -1.
    m_items.prepend(Item{id, name, State::Running, -1, {}, {}, 0, -1});
    endInsertRows();
    ++m_running;
    emit countChanged();
    emit runningChanged();
    emit progressChanged();
    return id;
}

void DownloadList::setReceived(int id, qint64 received, qint64 declared) {
    const int row = rowOf(id);
    if (row < 0)
        return;
    Item& item = m_items[row];
    // The total is compared before and after the update, so progressChanged fires only when the
    // summed percentage moves, not for every chunk.
    const double before = progress();
    item.received = received;
    item.declared = declared;
    const int percent = percentOf(received, declared);
    // A chunk that leaves the whole percent unchanged redraws nothing, and each redraw is counted
    // for redraws().
    if (percent != item.percent) {
        item.percent = percent;
        ++m_redraws[id];
        const QModelIndex at = index(row);
        emit dataChanged(at, at, {HasProgressRole, ProgressRole, ProgressTextRole});
    }
    if (progress() != before)
        emit progressChanged();
}

void DownloadList::finish(int id, State state, const QString& detail, const QString& folder) {
    const int row = rowOf(id);
    // Only a running row can end, so a second finish() cannot decrement m_running twice or
    // overwrite the outcome.
    if (row < 0 || m_items[row].state != State::Running)
        return;
    Item& item = m_items[row];
    item.state = state;
    item.detail = detail;
    item.folder = folder;
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
    --m_running;
    emit runningChanged();
    emit progressChanged();
}

const DownloadList::Item* DownloadList::item(int id) const {
    const int row = rowOf(id);
    return row < 0 ? nullptr : &m_items[row];
}

int DownloadList::redraws(int id) const {
    return m_redraws.value(id);
}

void DownloadList::cancel(int row) {
    // Rows that have already ended ignore the button.
    if (row >= 0 && row < m_items.size() && m_items[row].state == State::Running)
        emit cancelRequested(m_items[row].id);
}

void DownloadList::openFolder(int row) {
    if (row >= 0 && row < m_items.size() && m_items[row].state == State::Done)
        emit openFolderRequested(m_items[row].folder);
}

void DownloadList::clearFinished() {
    // Walking upwards means a removal shifts only the rows already visited.
    for (int row = int(m_items.size()) - 1; row >= 0; --row) {
        if (m_items[row].state == State::Running)
            continue;
        beginRemoveRows({}, row, row);
        m_redraws.remove(m_items[row].id);
        m_items.removeAt(row);
        endRemoveRows();
    }
    emit countChanged();
}

int DownloadList::rowOf(int id) const {
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items[row].id == id)
            return row;
    }
    return -1;
}

} // namespace korvala
