#pragma once

#include "ui/stand_in_screen.h"

namespace korvala {

// The QR hand-over from a phone. For now a stand-in that says what would open.
class QrSetupScreen : public korvala::StandInScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
public:
    explicit QrSetupScreen(AppContext* context) : StandInScreen(context) {}
    QString screenName() const override { return QStringLiteral("QrSetupScreen"); }
};

} // namespace korvala
