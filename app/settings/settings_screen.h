#pragma once

#include "ui/stand_in_screen.h"

namespace korvala {

// The settings hub. For now a stand-in.
class SettingsScreen : public korvala::StandInScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
public:
    explicit SettingsScreen(AppContext* context) : StandInScreen(context) {}
    QString screenName() const override { return QStringLiteral("SettingsScreen"); }
};

} // namespace korvala
