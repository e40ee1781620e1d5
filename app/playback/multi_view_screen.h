#pragma once

#include "catalogue/channel_entry.h"
#include "ui/stand_in_screen.h"

namespace korvala {

// Two or four streams side by side. For now a stand-in that says what it was
// opened with.
class MultiViewScreen : public korvala::StandInScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
public:
    MultiViewScreen(AppContext* context, Catalogue channels)
        : StandInScreen(context), m_catalogue(std::move(channels)) {}
    QString screenName() const override { return QStringLiteral("MultiViewScreen"); }
    QString argumentsText() const override {
        return QStringLiteral("%1 items").arg(m_catalogue.channels.size());
    }
    const Catalogue& channels() const { return m_catalogue; }

private:
    Catalogue m_catalogue;
};

} // namespace korvala
