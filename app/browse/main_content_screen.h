#pragma once

#include "catalogue/channel_entry.h"
#include "main/stand_in_screen.h"

namespace korvala {

// The content browser. For now a stand-in that says what it was opened with.
class MainContentScreen : public StandInScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString mode READ mode CONSTANT)
public:
    // mode: "Live", "Movie", "Series" or "Favs".
    MainContentScreen(AppContext* context, Catalogue allChannels, QString mode)
        : StandInScreen(context), m_catalogue(std::move(allChannels)), m_mode(std::move(mode)) {}
    QString screenName() const override { return QStringLiteral("MainContentScreen"); }
    QString argumentsText() const override {
        return QStringLiteral("mode %1, %2 items").arg(m_mode).arg(m_catalogue.channels.size());
    }
    QString mode() const { return m_mode; }
    const Catalogue& allChannels() const { return m_catalogue; }

private:
    Catalogue m_catalogue;
    QString m_mode;
};

} // namespace korvala
