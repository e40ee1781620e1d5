#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

namespace korvala {

class EpgService;

// What runs now and next on one channel of the guide, for a list line or an
// info panel. It follows the guide's loading, moves on when the current
// programme ends and refreshes its bar each minute, all on the context's
// clock. In QML it finds the open profile's guide by itself:
//     NowNext { channelId: model.tvgId; channelName: model.guideName }
// The channel is the guide's for that id, else the one the name matched
// (EpgService::channelFor).
class NowNext : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelIdChanged)
    // The entry's guide name (its tvg-name, else its title), for a channel
    // the guide does not know by id.
    Q_PROPERTY(QString channelName READ channelName WRITE setChannelName NOTIFY channelNameChanged)
    Q_PROPERTY(bool hasNow READ hasNow NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString timeRange READ timeRange NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString nextStart READ nextStart NOTIFY changed)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY changed)
    // "▸ 20:30  Next title" while something runs now and something follows.
    Q_PROPERTY(QString nextLine READ nextLine NOTIFY changed)
    // Nothing runs now and the guide is still loading.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
    static constexpr qint64 kTickMs = 60'000;

    explicit NowNext(QObject* parent = nullptr);
    NowNext(const EpgService* guide, const Clock& clock, QObject* parent = nullptr);

    QString channelId() const { return m_channelId; }
    void setChannelId(const QString& id);
    QString channelName() const { return m_channelName; }
    void setChannelName(const QString& name);

    bool hasNow() const { return m_hasNow; }
    QString title() const { return m_title; }
    QString timeRange() const { return m_timeRange; }
    double progress() const { return m_progress; }
    QString description() const { return m_description; }
    QString nextStart() const { return m_nextStart; }
    QString nextTitle() const { return m_nextTitle; }
    QString nextLine() const;
    bool loading() const { return m_loading; }

    // Reads the guide again at the clock's now.
    void refresh();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void channelIdChanged();
    void channelNameChanged();
    void changed();

private:
    void attach(const EpgService* guide, const Clock& clock);
    void update(bool tick);

    QPointer<const EpgService> m_guide;
    const Clock* m_clock = nullptr;
    ClockTimer* m_tick = nullptr;   // each minute: the bar moves on
    ClockTimer* m_change = nullptr; // the current programme ends or the next begins
    QString m_channelId;
    QString m_channelName;
    bool m_hasNow = false;
    QString m_title;
    QString m_timeRange;
    double m_progress = 0;
    QString m_description;
    QString m_nextStart;
    QString m_nextTitle;
    bool m_loading = false;
};

} // namespace korvala
