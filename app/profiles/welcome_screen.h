#pragma once

#include "main/screen.h"

namespace korvala {

// The profile editor. For now a stand-in that says what it was opened with.
class WelcomeScreen : public Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString screenName READ screenName CONSTANT)
    Q_PROPERTY(QString argumentsText READ argumentsText CONSTANT)
public:
    explicit WelcomeScreen(AppContext* context) : Screen(context) {}
    QUrl view() const override { return moduleUrl("main/StandInView.qml"); }
    QString screenName() const { return QStringLiteral("WelcomeScreen"); }
    QString argumentsText() const { return QStringLiteral("(yeni profil)"); }
};

} // namespace korvala
