// The player's channel numbers: the number keys open a small entry, the
// number's channel plays; R goes back to the channel watched before.
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "session/profile_session.h"
#include "ui/app_context.h"

namespace korvala {

const ChannelNumbers& FullscreenPlayerScreen::numbers() const {
    if (!m_numbers) {
        const ChannelNumbering numbering = channelNumberingFromText(
            context()->preferences().stringOr(QString::fromLatin1(keys::kChannelNumbers)));
        m_numbers = ChannelNumbers::assign(context()->session().catalogue().channels, numbering);
    }
    return *m_numbers;
}

int FullscreenPlayerScreen::channelNumber() const {
    if (!isLive())
        return 0;
    return numbers().numberOf(currentEntry());
}

void FullscreenPlayerScreen::playNumber(int number) {
    if (m_closed)
        return;
    const std::optional<qsizetype> index = numbers().indexOf(number);
    if (!index) {
        showNumberNotice(context()->t(QStringLiteral("channel_number_unknown")).arg(number));
        return;
    }
    showNumberNotice({});
    playEntry(context()->session().catalogue().channels.at(*index));
}

void FullscreenPlayerScreen::playPrevious() {
    if (m_closed || !m_previousEntry)
        return;
    playEntry(*m_previousEntry);
}

// In the play list when it is there (zapping goes on from it), else in the
// category that holds it, else alone.
void FullscreenPlayerScreen::playEntry(const ChannelEntry& entry) {
    // A channel chosen by number or as the one before plays live.
    if (m_programme) {
        m_programme.reset();
        m_catchupUrl.clear();
    }
    const QString url = entry.url();
    const auto indexIn = [&url](const QList<ChannelEntry>& list) -> int {
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].url() == url)
                return i;
        }
        return -1;
    };
    if (const int i = indexIn(m_channelList); i >= 0) {
        _zapTo(i);
        return;
    }
    m_saveTimer.stop();
    m_channelList = {entry};
    m_currentIndex = 0;
    for (const CategoryEntries& category : std::as_const(m_categories)) {
        if (const int i = indexIn(category.entries); i >= 0) {
            m_channelList = category.entries;
            m_currentIndex = i;
            break;
        }
    }
    m_resumeDone = false;
    rebuildPanels();
    emit stateChanged();
    _init();
}

void FullscreenPlayerScreen::notePlayed(const ChannelEntry& entry) {
    if (m_lastOpened && m_lastOpened->url() != entry.url())
        m_previousEntry = m_lastOpened;
    m_lastOpened = entry;
}

void FullscreenPlayerScreen::showNumberNotice(const QString& text) {
    if (text.isEmpty())
        m_numberNoticeTimer.stop();
    else
        m_numberNoticeTimer.start();
    if (text == m_numberNotice)
        return;
    m_numberNotice = text;
    emit numberNoticeChanged();
}

} // namespace korvala
