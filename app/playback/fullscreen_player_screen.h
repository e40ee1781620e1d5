#pragma once

#include "catalogue/channel_entry.h"
#include "ui/routes.h"
#include "ui/stand_in_screen.h"

namespace korvala {

// The full-screen player. For now a stand-in that says what it was opened
// with: the play list, where in it to start, and from which second.
class FullscreenPlayerScreen : public korvala::StandInScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
public:
    FullscreenPlayerScreen(AppContext* context, QList<ChannelEntry> playList, int startIndex,
                           qint64 startPosition, CategoryMap categories = {})
        : StandInScreen(context), m_playList(std::move(playList)), m_startIndex(startIndex),
          m_startPosition(startPosition), m_categories(std::move(categories)) {}
    QString screenName() const override { return QStringLiteral("FullscreenPlayerScreen"); }
    QString argumentsText() const override {
        const QString name = m_startIndex >= 0 && m_startIndex < m_playList.size()
                                 ? m_playList.at(m_startIndex).name()
                                 : QString();
        return QStringLiteral("%1 (play list of %2, index %3, from %4 s, %5 categories)")
            .arg(name)
            .arg(m_playList.size())
            .arg(m_startIndex)
            .arg(m_startPosition)
            .arg(m_categories.size());
    }
    const QList<ChannelEntry>& playList() const { return m_playList; }
    int startIndex() const { return m_startIndex; }
    qint64 startPosition() const { return m_startPosition; }
    const CategoryMap& categories() const { return m_categories; }

private:
    QList<ChannelEntry> m_playList;
    int m_startIndex = 0;
    qint64 m_startPosition = 0;
    CategoryMap m_categories;
};

} // namespace korvala
