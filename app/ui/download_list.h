#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

namespace korvala {

class AppContext;

// The downloads of this run, newest first: what the progress chip and the
// downloads list show. The downloader adds and updates the rows; the views
// ask through cancel() and openFolder(), which the downloader answers.
class DownloadList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application context")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int running READ running NOTIFY runningChanged)
    // The running downloads' progress together, 0 to 1; -1 while no running
    // download knows its size.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // "%42", or t("downloading") while the size is unknown.
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
public:
    enum class State { Running, Done, Failed, Cancelled };
    Q_ENUM(State)
    enum Role {
        NameRole = Qt::UserRole + 1,
        StateRole,        // "running", "done", "failed", "cancelled"
        HasProgressRole,  // the size is known
        ProgressRole,     // 0 to 1
        ProgressTextRole, // "%42", t("downloading") or the outcome's words
        DetailRole,       // the saved file's name, or the failure
    };

    struct Item {
        int id = 0;
        QString name;
        State state = State::Running;
        int percent = -1; // -1: the size is unknown
        QString detail;
        QString folder; // where a finished film lies
        qint64 received = 0;
        qint64 declared = -1;
    };

    explicit DownloadList(AppContext* context, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    int running() const { return m_running; }
    double progress() const;
    QString progressText() const;

    // A new running download at the top; returns its id.
    int add(const QString& name);
    // received of declared bytes (declared < 1: unknown). The row changes
    // only when its shown percentage does.
    void setReceived(int id, qint64 received, qint64 declared);
    void finish(int id, State state, const QString& detail = {}, const QString& folder = {});
    // null when there is no such download (cleared).
    const Item* item(int id) const;
    // The id of a row, 0 when there is none.
    int idAt(int row) const { return row >= 0 && row < m_items.size() ? m_items[row].id : 0; }
    int rowOf(int id) const;
    // How often a row's shown progress changed (for tests: once per percentage).
    int redraws(int id) const;

    // The views' buttons, by row.
    Q_INVOKABLE void cancel(int row);
    Q_INVOKABLE void openFolder(int row);
    // Drops every download that has ended.
    Q_INVOKABLE void clearFinished();

signals:
    void countChanged();
    void runningChanged();
    void progressChanged();
    void cancelRequested(int id);
    void openFolderRequested(const QString& folder);

private:
    QString stateText(const Item& item) const;

    AppContext* m_context;
    QList<Item> m_items;
    QHash<int, int> m_redraws;
    int m_nextId = 1;
    int m_running = 0;
};

} // namespace korvala
