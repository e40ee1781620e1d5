#pragma once

#include "main/screen.h"

namespace korvala {

// The account screen (profiles, switching, editing). For now a stand-in.
class AccountScreen : public Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString screenName READ screenName CONSTANT)
    Q_PROPERTY(QString argumentsText READ argumentsText CONSTANT)
public:
    explicit AccountScreen(AppContext* context) : Screen(context) {}
    QUrl view() const override { return moduleUrl("main/StandInView.qml"); }
    QString screenName() const { return QStringLiteral("AccountScreen"); }
    QString argumentsText() const { return {}; }
};

} // namespace korvala
