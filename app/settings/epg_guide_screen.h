#pragma once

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
    enum Role { StartRole = Qt::UserRole + 1, TitleRole, DescRole, LookRole, ProgressRole };
    Q_ENUM(Role)

    struct Row {
        QString start; // "HH:mm", local time
        QString title;
        QString desc; // on one line; empty for the current row and when the guide has none
        Look look = Later;
        double progress = 0; // the current row's, 0 to 1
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

// One channel's programmes of today (from local midnight to the next), built
// from the guide when the screen opens; it does not follow the guide later.
class EpgGuideScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString tvgId READ tvgId CONSTANT)
    Q_PROPERTY(QString channelName READ channelName CONSTANT)
    Q_PROPERTY(QString logo READ logo CONSTANT)
    Q_PROPERTY(bool hasLogo READ hasLogo CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty CONSTANT)
    Q_PROPERTY(int currentRow READ currentRow CONSTANT)
    Q_PROPERTY(korvala::GuideRowModel* programmes READ programmes CONSTANT)
public:
    EpgGuideScreen(AppContext* context, QString tvgId, QString name, QString logo);

    QUrl view() const override { return moduleUrl("settings/EpgGuideView.qml"); }

    QString tvgId() const { return m_tvgId; }
    QString channelName() const { return m_name; }
    QString logo() const { return m_logo; }
    bool hasLogo() const { return !m_logo.isEmpty(); }
    bool isEmpty() const { return m_rows->rowCount() == 0; }
    int currentRow() const { return m_rows->currentRow(); }
    GuideRowModel* programmes() const { return m_rows; }

private:
    QString m_tvgId;
    QString m_name;
    QString m_logo;
    GuideRowModel* m_rows;
};

} // namespace korvala
