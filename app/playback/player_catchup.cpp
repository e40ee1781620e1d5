// The player on a past programme: the channel's archive asked for the
// programme from its start, a seek bar over the programme, and "live" back
// to the channel.
#include "catalogue/catchup.h"
#include "catalogue/content_type.h"
#include "platform/log.h"
#include "playback/fullscreen_player_screen.h"
#include "ui/app_context.h"

namespace korvala {

QString FullscreenPlayerScreen::catchupLine() const {
    if (!m_programme)
        return {};
    const QString day = m_programme->start.toLocalTime().toString(QStringLiteral("dd.MM"));
    return QStringLiteral("%1  ·  %2  %3").arg(currentEntry().name(), day, m_programme->timeRange());
}

double FullscreenPlayerScreen::catchupLength() const {
    if (!m_programme)
        return 0;
    return double(m_programme->start.secsTo(m_programme->end));
}

std::optional<ChannelEntry> FullscreenPlayerScreen::catchupEntry(const ChannelEntry& channel) {
    const CatchupAddress address = catchupAddress(channel, m_programme->start, m_programme->end,
                                                  context()->clock().now(), m_programme->catchupId);
    if (address.refusal != CatchupRefusal::None || address.url.isEmpty()) {
        m_catchupUrl.clear();
        m_hasError = true;
        m_errorText = context()->t(catchupRefusalKey(address.refusal));
        return std::nullopt;
    }
    m_catchupUrl = address.url;
    logLine(QStringLiteral("[Video]"), QStringLiteral("Arşivden: %1").arg(sanitizeUrlForLog(address.url)));
    // Played as a film: an end is an end, a lost connection comes back where
    // it was, and the keys seek.
    ChannelEntry archived = channel;
    archived.setValues({{ChannelEntry::Field::Url, address.url}, {ChannelEntry::Field::Type, typeMovie()}});
    return archived;
}

void FullscreenPlayerScreen::goLive() {
    if (!m_programme || m_closed)
        return;
    m_programme.reset();
    m_catchupUrl.clear();
    emit stateChanged();
    openCurrent(std::nullopt);
}

} // namespace korvala
