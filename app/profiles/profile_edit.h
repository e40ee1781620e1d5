#pragma once

#include "profiles/personalization.h"
#include "ui/dialog_state.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvala {

class AppContext;
struct ProfileRecord;

// What the edit dialog yields: the typed texts, trimmed, and the look.
struct ProfileEditResult {
    QString name;
    QString url;
    PersonalizationResult look;
};

// The account screen's edit dialog: name, address (an Xtream Codes profile's
// whole "xtream://" form, password included) and the personalisation of the
// profile editor. Save is possible only while neither text is blank.
class ProfileEditState : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the account screen")
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY textsChanged)
    Q_PROPERTY(QString urlText READ urlText WRITE setUrlText NOTIFY textsChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY textsChanged)
    Q_PROPERTY(QColor profileColor READ profileColor NOTIFY lookChanged)
    Q_PROPERTY(QString profileGlyph READ profileGlyph NOTIFY lookChanged)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY lookChanged)
public:
    using Result = ProfileEditResult;

    // Prefilled from the stored profile: its PIN stays the stored digest
    // unless the personalisation changes it.
    ProfileEditState(AppContext* context, const ProfileRecord& profile, QObject* parent = nullptr);

    QString view() const override { return QStringLiteral("profiles/ProfileEditSheet.qml"); }
    std::optional<ProfileEditResult> result() const { return m_result; }

    QString nameText() const { return m_name; }
    QString urlText() const { return m_url; }
    void setNameText(const QString& text);
    void setUrlText(const QString& text);
    bool canSave() const;
    const PersonalizationResult& look() const { return m_look; }
    QColor profileColor() const;
    QString profileGlyph() const;
    bool hasPin() const { return !m_look.pin.isEmpty(); }

    // The icon, colour and PIN dialog on this dialog's values.
    Q_INVOKABLE void personalize();
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel() { dismiss(); }

signals:
    void textsChanged();
    void lookChanged();

private:
    QCoro::Task<> _personalize();

    AppContext* m_context;
    QString m_name;
    QString m_url;
    PersonalizationResult m_look;
    std::optional<ProfileEditResult> m_result;
};

} // namespace korvala
