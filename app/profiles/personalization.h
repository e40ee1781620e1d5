#pragma once

#include "ui/dialog_state.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QQmlEngine>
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

// One grid of the personalisation dialog: the eight profile icons (their
// glyphs) or the eight profile colours, with the chosen one marked.
class ProfileLookModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the personalisation dialog")
public:
    enum class Kind { Icons, Colors };
    enum Role { GlyphRole = Qt::UserRole + 1, ColorRole, SelectedRole };
    Q_ENUM(Role)

    ProfileLookModel(Kind kind, int selected, QObject* parent = nullptr);

    int selected() const { return m_selected; }
    // Marks another row; out-of-range indexes mark none.
    void setSelected(int index);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Kind m_kind;
    int m_selected;
};

// The card of the personalisation dialog. It works on its own copy of the
// four values; they reach the caller only through save().
class PersonalizationState : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened with _showPersonalizationSheet")
    Q_PROPERTY(int iconIndex READ iconIndex NOTIFY changed)
    Q_PROPERTY(int colorIndex READ colorIndex NOTIFY changed)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(korvala::ProfileLookModel* icons READ icons CONSTANT)
    Q_PROPERTY(korvala::ProfileLookModel* colors READ colors CONSTANT)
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
    ProfileLookModel* icons() const { return m_icons; }
    ProfileLookModel* colors() const { return m_colors; }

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
    ProfileLookModel* m_icons;
    ProfileLookModel* m_colors;
};

// Shows the icon, colour and PIN dialog on the given values; yields the new
// values, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<PersonalizationResult>> _showPersonalizationSheet(AppContext* context,
                                                                            PersonalizationResult values);

} // namespace korvala
