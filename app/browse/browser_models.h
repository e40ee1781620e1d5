#pragma once

#include "browse/continue_watching.h"
#include "catalogue/channel_entry.h"
#include "catalogue/series_grouping.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

#include <functional>

namespace korvala {

// The content browser's category list: the continue-watching and
// recommendation items when they have content, then one row per category.
class CategoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the content browser")
public:
    enum Kind { Category, ContinueWatching, Recommendations };
    Q_ENUM(Kind)
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, CountRole, KindRole, SelectedRole, HiddenRole };

    struct Row {
        QString key;
        QString label;
        int count = 0;
        Kind kind = Category;
        bool hidden = false; // hidden by the user, listed while hidden ones are shown
    };

    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<Row> rows, const QString& selected);
    void setSelected(const QString& key);
    const QList<Row>& rows() const { return m_rows; }
    Q_INVOKABLE int indexOf(const QString& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
    QString m_selected;
};

// The titles of the middle panel: live channel rows with their guide lines,
// or poster cells. Rows point into the grouping result, which the model keeps
// alive; nothing is copied per title.
class TitleListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the content browser")
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        LogoRole,      // the first entry's logo when it is a web address, else empty
        OpenedRole,    // the title is the opened one
        TvgIdRole,     // the first entry's guide id; the row's NowNext reads the guide
        GuideNameRole, // the first entry's name for the guide (entryGuideName)
        ProgressRole,  // a film's stored share watched, 0 to 1 (0: not started or not a film)
        WatchedRole,   // that share is past kWatchedFraction
        HiddenRole,    // a channel hidden by the user, listed while hidden ones are shown
        NumberRole,    // a live channel's number (0: none)
        CatchupRole,   // a live channel that keeps an archive of past programmes
    };

    struct Row {
        QString title;
        const QList<ChannelEntry>* entries = nullptr; // null: a title without entries
        bool hidden = false;
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces every row; `grouped` keeps the rows' entries alive.
    void setRows(GroupedChannelsPtr grouped, QList<Row> rows);
    void setOpenedTitle(const QString& title);
    // A poster found for a title: it replaces the title's picture in every
    // row that shows it, and only those rows change.
    void setPoster(const QString& title, const QString& address);
    // Where the share watched of an entry comes from; `progressChanged` makes
    // every row ask again.
    void setProgressSource(std::function<double(const ChannelEntry&)> source) {
        m_progress = std::move(source);
    }
    void progressChanged();

    const QList<Row>& rows() const { return m_rows; }
    QString titleAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    GroupedChannelsPtr m_grouped;
    QList<Row> m_rows;
    QString m_opened;
    QHash<QString, QString> m_posters; // title -> address
    std::function<double(const ChannelEntry&)> m_progress;
};

// The continue-watching items, for the row above the poster grid and for the
// grid of the "__continue__" category.
class ContinueWatchingModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the content browser")
public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        LogoRole,     // the item's logo when it is a web address, else empty
        ProgressRole, // 0 to 1
        UrlRole,
    };

    using QAbstractListModel::QAbstractListModel;
    void setItems(QList<ContinueItem> items);
    const QList<ContinueItem>& items() const { return m_items; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ContinueItem> m_items;
};

// The rows of the episode view: the opened title's entries of one season.
class EpisodeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the content browser")
public:
    enum Role { LabelRole = Qt::UserRole + 1, SelectedRole, ProgressRole, WatchedRole };

    using QAbstractListModel::QAbstractListModel;
    void setProgressSource(std::function<double(const ChannelEntry&)> source) {
        m_progress = std::move(source);
    }
    void progressChanged();
    // `episodeWord` labels entries without episode information ("Bölüm 2").
    void setRows(QList<ChannelEntry> entries, const QString& episodeWord, const QString& selectedUrl);
    void setSelectedUrl(const QString& url);
    const QList<ChannelEntry>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ChannelEntry> m_entries;
    QString m_episodeWord;
    QString m_selectedUrl;
    std::function<double(const ChannelEntry&)> m_progress;
};

// The season chips of the episode view.
class SeasonListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the content browser")
public:
    enum Role { SeasonRole = Qt::UserRole + 1, LabelRole, SelectedRole };

    using QAbstractListModel::QAbstractListModel;
    void setRows(QStringList seasons, const QString& seasonWord, const QString& selected);
    void setSelected(const QString& season);
    const QStringList& seasons() const { return m_seasons; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QStringList m_seasons;
    QString m_word;
    QString m_selected;
};

} // namespace korvala
