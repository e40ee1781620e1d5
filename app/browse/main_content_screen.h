#pragma once

#include "catalogue/channel_entry.h"
#include "ui/stand_in_screen.h"

namespace korvala {

// The content browser. For now a stand-in that says what it was opened with.
class MainContentScreen : public korvala::StandInScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString mode READ mode CONSTANT)
public:
    MainContentScreen(AppContext* context, Catalogue allChannels, BrowseMode mode)
        : StandInScreen(context), m_catalogue(std::move(allChannels)), m_mode(mode) {}
    QString screenName() const override { return QStringLiteral("MainContentScreen"); }
    QString argumentsText() const override {
        return QStringLiteral("mode %1, %2 items")
            .arg(browseModeText(m_mode))
            .arg(m_catalogue.channels.size());
    }
    // "Live", "Movie", "Series" or "Favs".
    QString mode() const { return browseModeText(m_mode); }
    BrowseMode browseMode() const { return m_mode; }
    const Catalogue& allChannels() const { return m_catalogue; }

private:
    Catalogue m_catalogue;
    BrowseMode m_mode;
};

} // namespace korvala
