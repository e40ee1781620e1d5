#pragma once

#include "profiles/profile_store.h"
#include "ui/screen.h"

#include <QAbstractListModel>
#include <QColor>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvala {

// The account screen's cards: one per stored profile, in stored order.
class ProfileCardModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the account screen")
public:
    enum Role { NameRole = Qt::UserRole + 1, ColorRole, GlyphRole, IsActiveRole, HasPinRole, IsXtreamRole };
    Q_ENUM(Role)

    explicit ProfileCardModel(QObject* parent = nullptr);

    // Replaces every card; activeUrl marks the active one (none when empty).
    void reset(const QList<ProfileRecord>& profiles, const QString& activeUrl);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Card {
        QString name;
        QColor color;
        QString glyph;
        bool isActive = false;
        bool hasPin = false;
        bool isXtream = false;
    };
    QList<Card> m_cards;
};

// Every stored profile as a card: switch to one (after its PIN), edit it in a
// dialog, delete it after a question, or add one with the profile editor.
// The list is read once and then kept in step with the store by the screen's
// own writes. Editing or deleting a profile with a PIN asks for the PIN first.
class AccountScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(korvala::ProfileCardModel* cards READ cards CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY profilesChanged)
    // The stored list could not be read (it was kept aside); the screen says so.
    Q_PROPERTY(bool listUnreadable READ listUnreadable NOTIFY profilesChanged)
public:
    explicit AccountScreen(AppContext* context);

    QUrl view() const override { return moduleUrl("profiles/AccountView.qml"); }

    ProfileCardModel* cards() const { return m_cards; }
    bool isEmpty() const { return m_profiles.isEmpty(); }
    bool listUnreadable() const { return m_unreadable; }
    const QList<ProfileRecord>& profiles() const { return m_profiles; }
    // The unscrambled active address; empty when there is none.
    QString activeUrl() const { return m_activeUrl; }

    // A card's main area, edit and delete buttons; the add button.
    Q_INVOKABLE void selectProfile(int index) { track(_selectProfile(index)); }
    Q_INVOKABLE void editProfile(int index) { track(_showEditProfileSheet(index)); }
    Q_INVOKABLE void deleteProfile(int index) { track(_askAndDelete(index)); }
    Q_INVOKABLE void addProfile();

    // Back: to the screen below; the start-up decider alone once the active
    // profile was deleted; the exit question when this screen is the only one
    // (it took a dashboard's place).
    void goBack() override;

    void _loadProfiles();
    // The PIN keypad; the entered digits or nothing.
    QCoro::Task<std::optional<QString>> _askProfilePin();
    QCoro::Task<> _setActiveProfile(QString url);
    QCoro::Task<> _deleteProfile(int index);
    QCoro::Task<> _showEditProfileSheet(int index);

signals:
    void profilesChanged();

private:
    QCoro::Task<> _selectProfile(int index);
    QCoro::Task<> _askAndDelete(int index);
    QCoro::Task<> confirmExit();
    // True when the profile has no PIN or the right one was entered; a wrong
    // one shows the red message.
    QCoro::Task<bool> _unlock(ProfileRecord profile);
    // Index of the profile still at that place with that content, or -1 (the
    // list may have changed while a dialog was open).
    int indexOf(int index, const ProfileRecord& profile) const;
    void refreshCards();

    QList<ProfileRecord> m_profiles;
    QString m_activeUrl;
    bool m_unreadable = false;
    bool m_activeDeleted = false;
    ProfileCardModel* m_cards;
};

} // namespace korvala
