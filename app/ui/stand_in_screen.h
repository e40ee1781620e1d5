#pragma once

#include "ui/screen.h"

namespace korvala {

// Base of the screens that are not built yet: their view only says which
// screen would open and with what, so every road through the program leads
// somewhere visible.
class StandInScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString screenName READ screenName CONSTANT)
    Q_PROPERTY(QString argumentsText READ argumentsText CONSTANT)
public:
    using Screen::Screen;
    QUrl view() const override { return moduleUrl("ui/StandInView.qml"); }
    virtual QString screenName() const = 0;
    virtual QString argumentsText() const { return {}; }
};

} // namespace korvala
