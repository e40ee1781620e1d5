#pragma once

#include "ui/dialog_state.h"

#include <QAbstractListModel>
#include <QList>
#include <QRectF>
#include <QString>

namespace korvala {

// One item of a player menu (speed, sleep, subtitles).
struct PlayerMenuItem {
    QString text;
    QString icon;  // Material icon name; empty: none
    QString badge; // small amber label before the text (subtitle language)
    bool checked = false;
    bool showsCheck = false; // a check circle, filled when checked (speed menu)
    bool enabled = true;
    bool warning = false; // red (the sleep timer's cancel)
};

class PlayerMenuModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player's menus")
public:
    enum Role {
        TextRole = Qt::UserRole + 1,
        IconRole,
        BadgeRole,
        CheckedRole,
        ShowsCheckRole,
        EnabledRole,
        WarningRole
    };
    explicit PlayerMenuModel(QList<PlayerMenuItem> items, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_items(std::move(items)) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_items.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const QList<PlayerMenuItem>& items() const { return m_items; }

private:
    QList<PlayerMenuItem> m_items;
};

// A pop-up menu of the player, just below the button that opened it. The
// result is the chosen item's row.
class PlayerMenuState : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown through the dialog host")
    Q_PROPERTY(korvala::PlayerMenuModel* items READ items CONSTANT)
    Q_PROPERTY(QRectF anchor READ anchor CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    using Result = int;
    PlayerMenuState(QString name, QList<PlayerMenuItem> items, QRectF anchor)
        : m_name(std::move(name)), m_items(new PlayerMenuModel(std::move(items), this)), m_anchor(anchor) {}

    QString view() const override { return QStringLiteral("playback/PlayerMenu.qml"); }
    PlayerMenuModel* items() const { return m_items; }
    // The opening button's rectangle in the window; the menu's top is 6 below it.
    QRectF anchor() const { return m_anchor; }
    // "speedMenu", "sleepMenu", "subtitleMenu": names the view's objects.
    QString name() const { return m_name; }

    Q_INVOKABLE void choose(int row);
    std::optional<int> result() const { return m_result; }

private:
    QString m_name;
    PlayerMenuModel* m_items;
    QRectF m_anchor;
    std::optional<int> m_result;
};

// The television's quick actions: the sleep timer and the favourite.
class QuickActionsState : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown through the dialog host")
    Q_PROPERTY(QString sleepText READ sleepText CONSTANT)
    Q_PROPERTY(bool sleepRunning READ sleepRunning CONSTANT)
    Q_PROPERTY(bool favourite READ favourite CONSTANT)
public:
    enum class Action { Sleep, Favourite };
    Q_ENUM(Action)
    using Result = Action;
    QuickActionsState(QString sleepText, bool sleepRunning, bool favourite)
        : m_sleepText(std::move(sleepText)), m_sleepRunning(sleepRunning), m_favourite(favourite) {}

    QString view() const override { return QStringLiteral("playback/QuickActionsDialog.qml"); }
    QString sleepText() const { return m_sleepText; }
    bool sleepRunning() const { return m_sleepRunning; }
    bool favourite() const { return m_favourite; }

    Q_INVOKABLE void choose(korvala::QuickActionsState::Action action) {
        m_result = action;
        finish();
    }
    std::optional<Action> result() const { return m_result; }

private:
    QString m_sleepText;
    bool m_sleepRunning;
    bool m_favourite;
    std::optional<Action> m_result;
};

} // namespace korvala
