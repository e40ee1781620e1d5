#pragma once

#include "main/screen.h"

namespace korvala {

// The home screen of a profile. For now a stand-in that shows the address it
// was opened for.
class DashboardScreen : public Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString screenName READ screenName CONSTANT)
    Q_PROPERTY(QString argumentsText READ argumentsText CONSTANT)
    Q_PROPERTY(QString profileUrl READ profileUrl CONSTANT)
public:
    DashboardScreen(AppContext* context, QString profileUrl)
        : Screen(context), m_url(std::move(profileUrl)) {}
    QUrl view() const override { return moduleUrl("main/StandInView.qml"); }
    QString screenName() const { return QStringLiteral("DashboardScreen"); }
    QString argumentsText() const { return m_url; }
    QString profileUrl() const { return m_url; }
    void goBack() override;

private:
    QString m_url;
};

} // namespace korvala
