#pragma once

#include "ui/stand_in_screen.h"

namespace korvala {

// The account screen (profiles, switching, editing). For now a stand-in.
class AccountScreen : public korvala::StandInScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
public:
    explicit AccountScreen(AppContext* context) : StandInScreen(context) {}
    QString screenName() const override { return QStringLiteral("AccountScreen"); }
};

} // namespace korvala
