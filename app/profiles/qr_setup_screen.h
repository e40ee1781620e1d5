#pragma once

#include "main/screen.h"

namespace korvala {

// The QR hand-over from a phone. For now a stand-in that says what would open.
class QrSetupScreen : public Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString screenName READ screenName CONSTANT)
    Q_PROPERTY(QString argumentsText READ argumentsText CONSTANT)
public:
    explicit QrSetupScreen(AppContext* context) : Screen(context) {}
    QUrl view() const override { return moduleUrl("main/StandInView.qml"); }
    QString screenName() const { return QStringLiteral("QrSetupScreen"); }
    QString argumentsText() const { return QString(); }
};

} // namespace korvala
