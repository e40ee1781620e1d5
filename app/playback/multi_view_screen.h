#pragma once

#include "catalogue/channel_entry.h"
#include "main/screen.h"

namespace korvala {

// Two or four streams side by side. For now a stand-in that says what it was
// opened with.
class MultiViewScreen : public Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString screenName READ screenName CONSTANT)
    Q_PROPERTY(QString argumentsText READ argumentsText CONSTANT)
public:
    MultiViewScreen(AppContext* context, Catalogue channels)
        : Screen(context), m_catalogue(std::move(channels)) {}
    QUrl view() const override { return moduleUrl("main/StandInView.qml"); }
    QString screenName() const { return QStringLiteral("MultiViewScreen"); }
    QString argumentsText() const { return QStringLiteral("%1 items").arg(m_catalogue.channels.size()); }
    const Catalogue& channels() const { return m_catalogue; }

private:
    Catalogue m_catalogue;
};

} // namespace korvala
