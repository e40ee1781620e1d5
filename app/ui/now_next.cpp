#include "ui/now_next.h"

#include "guide/epg_service.h"
#include "ui/app_context.h"

namespace korvala {

NowNext::NowNext(QObject* parent) : QObject(parent) {}

NowNext::NowNext(const EpgService* guide, const Clock& clock, QObject* parent) : QObject(parent) {
    attach(guide, clock);
}

void NowNext::componentComplete() {
    if (m_clock)
        return;
    if (AppContext* context = AppContext::of(qmlEngine(this)))
        attach(&context->epg(), context->clock());
}

void NowNext::attach(const EpgService* guide, const Clock& clock) {
    m_guide = guide;
    m_clock = &clock;
    m_tick = new ClockTimer(clock, this);
    m_tick->setInterval(kTickMs);
    connect(m_tick, &ClockTimer::timeout, this, [this] { update(true); });
    m_change = new ClockTimer(clock, this);
    connect(m_change, &ClockTimer::timeout, this, &NowNext::refresh);
    if (guide) {
        connect(guide, &EpgService::isLoadedChanged, this, &NowNext::refresh);
        connect(guide, &EpgService::isLoadingChanged, this, &NowNext::refresh);
        connect(guide, &EpgService::channelsMatched, this, &NowNext::refresh);
    }
    refresh();
}

void NowNext::setChannelId(const QString& id) {
    if (id == m_channelId)
        return;
    m_channelId = id;
    emit channelIdChanged();
    if (m_clock)
        refresh();
}

void NowNext::setChannelName(const QString& name) {
    if (name == m_channelName)
        return;
    m_channelName = name;
    emit channelNameChanged();
    if (m_clock)
        refresh();
}

QString NowNext::nextLine() const {
    if (!m_hasNow || m_nextTitle.isEmpty())
        return {};
    return QStringLiteral("▸ ") + m_nextStart + QStringLiteral("  ") + m_nextTitle;
}

void NowNext::refresh() {
    update(false);
}

void NowNext::update(bool tick) {
    if (!m_clock)
        return;
    std::optional<EpgProgram> now;
    std::optional<EpgProgram> next;
    const bool named = !m_channelId.isEmpty() || !m_channelName.isEmpty();
    if (m_guide && named) {
        const QString channel = m_guide->channelFor(m_channelId, m_channelName);
        now = m_guide->getCurrentProgram(channel);
        next = m_guide->getNextProgram(channel);
    }
    m_hasNow = now.has_value();
    m_title = now ? now->title : QString();
    m_timeRange = now ? now->timeRange() : QString();
    m_description = now ? now->desc : QString();
    m_progress = now ? now->progress(m_clock->now()) : 0.0;
    m_nextTitle = next ? next->title : QString();
    m_nextStart = next ? next->start.toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
    m_loading = !now && m_guide && named && m_guide->isLoading();

    // A programme that ended must not stay "now": look again just after it
    // ends (a programme runs strictly between its start and end), or when
    // the next one begins; the bar moves on each minute in between.
    // A tick right at a boundary (20:30:00.000) sees neither the programme
    // that ended nor the one that begins: it keeps the earlier look due then.
    const QDateTime change = now ? now->end : next ? next->start : QDateTime();
    const QDateTime due = change.isValid() ? change.addMSecs(1) : QDateTime();
    const bool keep = tick && m_change->isActive() && (!due.isValid() || m_change->dueTime() < due);
    if (!keep && due.isValid())
        m_change->startAt(due);
    else if (!keep)
        m_change->stop();
    if (m_guide && named)
        m_tick->start();
    else
        m_tick->stop();
    emit changed();
}

} // namespace korvala
