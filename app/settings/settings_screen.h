#pragma once

#include "main/screen.h"

namespace korvala {

// The settings hub. For now a stand-in.
class SettingsScreen : public Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString screenName READ screenName CONSTANT)
    Q_PROPERTY(QString argumentsText READ argumentsText CONSTANT)
public:
    explicit SettingsScreen(AppContext* context) : Screen(context) {}
    QUrl view() const override { return moduleUrl("main/StandInView.qml"); }
    QString screenName() const { return QStringLiteral("SettingsScreen"); }
    QString argumentsText() const { return {}; }
};

} // namespace korvala
