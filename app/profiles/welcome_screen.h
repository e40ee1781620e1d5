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
    // A new profile, or (editUrl given) the stored profile with that address.
    explicit WelcomeScreen(AppContext* context, QString editUrl = {})
        : Screen(context), m_editUrl(std::move(editUrl)) {}
    QUrl view() const override { return moduleUrl("main/StandInView.qml"); }
    QString screenName() const { return QStringLiteral("WelcomeScreen"); }
    QString argumentsText() const { return m_editUrl.isEmpty() ? QStringLiteral("(yeni profil)") : m_editUrl; }
    QString editUrl() const { return m_editUrl; }

private:
    QString m_editUrl;
};

} // namespace korvala
