#pragma once

#include "ui/dialog_state.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvala {

class AppContext;

// What the personalisation dialog yields: the profile's look and PIN.
struct PersonalizationResult {
    int iconIndex = 0;
    int colorIndex = 0;
    QString pin;              // plain digits just chosen, or a stored digest
    bool pinIsDigest = false; // pin is a stored digest, written back unchanged
    bool operator==(const PersonalizationResult&) const = default;
};

// The card of the personalisation dialog. It works on its own copy of the
// four values; they reach the caller only through save().
class PersonalizationState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened with _showPersonalizationSheet")
    Q_PROPERTY(int iconIndex READ iconIndex NOTIFY changed)
    Q_PROPERTY(int colorIndex READ colorIndex NOTIFY changed)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QVariantList icons READ icons CONSTANT)
    Q_PROPERTY(QVariantList colors READ colors CONSTANT)
public:
    using Result = PersonalizationResult;
    PersonalizationState(AppContext* context, PersonalizationResult values, QObject* parent = nullptr);

    QString view() const override { return QStringLiteral("profiles/PersonalizationSheet.qml"); }
    std::optional<PersonalizationResult> result() const { return m_result; }

    const PersonalizationResult& values() const { return m_values; }
    int iconIndex() const { return m_values.iconIndex; }
    int colorIndex() const { return m_values.colorIndex; }
    bool hasPin() const { return !m_values.pin.isEmpty(); }
    QColor color() const;
    QVariantList icons() const;  // glyph texts of the eight icons
    QVariantList colors() const; // the eight colours

    Q_INVOKABLE void selectIcon(int index);
    Q_INVOKABLE void selectColor(int index);
    Q_INVOKABLE void removePin();
    // Asks for four new digits with the PIN keypad.
    Q_INVOKABLE void changePin();
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    AppContext* m_context;
    QCoro::Task<> _changePin();

    PersonalizationResult m_values;
    std::optional<PersonalizationResult> m_result;
};

// Shows the icon, colour and PIN dialog on the given values; yields the new
// values, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<PersonalizationResult>> _showPersonalizationSheet(AppContext* context,
                                                                            PersonalizationResult values);

} // namespace korvala
