#pragma once

#include "catalogue/channel_entry.h"
#include "guide/epg_program.h"
#include "ui/screen.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>

namespace korvala {

// Today's programmes of one channel as the guide screen draws them, judged
// once against the time the screen was built.
class GuideRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the guide screen")
public:
    // How a row looks.
    enum Look {
        Current, // running: amber, progress bar, the "now" badge
        Past,    // ended: dimmed
        Later    // not started yet
    };
    Q_ENUM(Look)
    enum Role { StartRole = Qt::UserRole + 1, TitleRole, DescRole, LookRole, ProgressRole, ArchivedRole };
    Q_ENUM(Role)

    struct Row {
        QString start; // "HH:mm", local time
        QString title;
        QString desc; // on one line; empty for the current row and when the guide has none
        Look look = Later;
        double progress = 0;   // the current row's, 0 to 1
        bool archived = false; // the channel's archive plays it (Enter)
    };

    explicit GuideRowModel(QObject* parent = nullptr);

    static Row rowOf(const EpgProgram& programme, const QDateTime& now);
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return m_rows; }
    // The first running row, or -1.
    int currentRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

// The guide's channels to choose from for one entry, filtered by the search
// rule (foldForSearch on both sides, a substring of the name or the id). Row
// 0 is always "automatic" (no hand-made match).
class GuideChannelModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the guide screen")
public:
    enum Role { ChannelIdRole = Qt::UserRole + 1, NameRole, ChosenRole };
    Q_ENUM(Role)

    explicit GuideChannelModel(QObject* parent = nullptr);

    // id and name of each channel, in the order shown.
    void setChannels(const QList<std::pair<QString, QString>>& channels);
    void setFilter(const QString& text);
    void setChosen(const QString& channelId);
    // The text of row 0, in the interface language.
    void setAutomaticName(const QString& name) { m_automaticName = name; }
    // The channel id of a row ("" for automatic).
    QString channelAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Channel {
        QString id;
        QString name;
        QString folded; // of name and id, for the filter
    };
    QList<Channel> m_all;
    QList<int> m_shown; // indexes into m_all
    QString m_automaticName;
    QString m_chosen;
};

// One channel's programmes of a day (from local midnight to the next; today
// first, earlier days as far back as the channel's archive reaches), built
// from the guide when the screen opens, and again when the user chooses
// another guide channel for the entry ("choose guide channel": the guide's
// channels, searchable; the choice is stored for the profile and entry and
// wins over id and name matching; "automatic" removes it).
class EpgGuideScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString tvgId READ tvgId NOTIFY programmesChanged)
    Q_PROPERTY(QString channelName READ channelName CONSTANT)
    Q_PROPERTY(QString logo READ logo CONSTANT)
    Q_PROPERTY(bool hasLogo READ hasLogo CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY programmesChanged)
    Q_PROPERTY(int currentRow READ currentRow NOTIFY programmesChanged)
    Q_PROPERTY(korvala::GuideRowModel* programmes READ programmes CONSTANT)
    // Choosing the guide channel: only for an entry (not a bare guide id)
    // of a loaded guide.
    Q_PROPERTY(bool canChoose READ canChoose CONSTANT)
    Q_PROPERTY(bool choosing READ choosing NOTIFY choosingChanged)
    Q_PROPERTY(QString channelFilter READ channelFilter WRITE setChannelFilter NOTIFY channelFilterChanged)
    Q_PROPERTY(korvala::GuideChannelModel* guideChannels READ guideChannels CONSTANT)
    // "Guide channel: NAME" when a hand-made match is in force, else empty.
    Q_PROPERTY(QString matchText READ matchText NOTIFY programmesChanged)
    // The day shown: "Today's schedule" or its date; the days before it as
    // far as the channel's archive reaches.
    Q_PROPERTY(QString dayText READ dayText NOTIFY programmesChanged)
    Q_PROPERTY(bool canGoBackADay READ canGoBackADay NOTIFY programmesChanged)
    Q_PROPERTY(bool canGoOnADay READ canGoOnADay NOTIFY programmesChanged)
public:
    EpgGuideScreen(AppContext* context, QString tvgId, QString name, QString logo);
    // The guide of an entry: its channel as the guide finds it, and the
    // chooser for a hand-made match.
    EpgGuideScreen(AppContext* context, const ChannelEntry& entry);

    QUrl view() const override { return moduleUrl("settings/EpgGuideView.qml"); }

    QString tvgId() const { return m_tvgId; }
    QString channelName() const { return m_name; }
    QString logo() const { return m_logo; }
    bool hasLogo() const { return !m_logo.isEmpty(); }
    bool isEmpty() const { return m_rows->rowCount() == 0; }
    int currentRow() const { return m_rows->currentRow(); }
    GuideRowModel* programmes() const { return m_rows; }

    bool canChoose() const { return !m_matchKey.isEmpty(); }
    bool choosing() const { return m_choosing; }
    QString channelFilter() const { return m_filter; }
    void setChannelFilter(const QString& text);
    GuideChannelModel* guideChannels() const { return m_channels; }
    QString matchText() const;

    QString dayText() const;
    bool canGoBackADay() const;
    bool canGoOnADay() const { return m_dayOffset < 0; }
    Q_INVOKABLE bool previousDay();
    Q_INVOKABLE bool nextDay();
    // Enter on a row: a programme the archive holds plays from its start.
    Q_INVOKABLE void activate(int row);

    Q_INVOKABLE void openChooser();
    Q_INVOKABLE void closeChooser();
    // Stores the row's channel (row 0: automatic, the match removed) and
    // shows its programmes.
    Q_INVOKABLE void choose(int row);
    // Escape closes the chooser first.
    Q_INVOKABLE void goBack() override;

signals:
    void programmesChanged();
    void choosingChanged();
    void channelFilterChanged();

private:
    void buildRows();

    ChannelEntry m_entry;
    QString m_matchKey; // empty: no entry, no chooser
    bool m_choosing = false;
    QString m_filter;
    GuideChannelModel* m_channels = nullptr;
    QString m_tvgId;
    QString m_name;
    QString m_logo;
    GuideRowModel* m_rows;
    QList<EpgProgram> m_programmes; // the rows' programmes
    int m_dayOffset = 0;            // days before today
    int m_archiveDays = 0;          // how far back the entry's archive reaches
};

} // namespace korvala
