#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace korvala {

// The user's preferences: one JSON object from key to typed value (string,
// array of strings, integer, boolean) in "preferences.json" of the data folder.
//
// Every change schedules one whole-file atomic write at the end of the current
// event-loop turn, so several changes in one turn cost one write. That write
// (serialising and syncing the file to disk, several milliseconds) runs on a
// writer thread of its own; writes land in the order they were made, and an
// older one never replaces a newer. flush() writes at once on the calling
// thread. A file that does not parse is renamed aside and logged; it is never
// overwritten in place.
class Preferences : public QObject {
    Q_OBJECT
public:
    // The folder where the program keeps its files: KORVALA_DATA_DIR when set,
    // else the platform's per-user application data folder.
    static QString defaultDataDir();

    explicit Preferences(QString dataDir, QObject* parent = nullptr);
    ~Preferences() override;

    QString dataDir() const { return m_dataDir; }
    QString filePath() const;
    // Where a file that did not parse was moved at load; empty when none was.
    QString movedAsidePath() const { return m_movedAside; }

    bool contains(const QString& key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;

    QString stringOr(const QString& key, const QString& fallback = {}) const {
        return getString(key).value_or(fallback);
    }
    bool boolOr(const QString& key, bool fallback) const { return getBool(key).value_or(fallback); }
    qint64 intOr(const QString& key, qint64 fallback) const { return getInt(key).value_or(fallback); }

    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setInt(const QString& key, qint64 value);
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

    // Writes pending changes now (after any write still running on the writer
    // thread); true when the file is up to date.
    bool flush();

    // Keeps text that could not be used (for example a damaged stored list)
    // in a file of its own beside the preferences, so that a later save does
    // not destroy it without a trace. Returns the file's path, or empty.
    QString keepAside(const QString& label, const QByteArray& content);

signals:
    void changed(const QString& key);
    void writeFailed(const QString& reason);

private:
    void load();
    void set(const QString& key, const QJsonValue& value);
    void scheduleWrite();
    void writeInBackground();

    struct Writer;
    QString m_dataDir;
    QJsonObject m_values;
    QString m_movedAside;
    bool m_writeScheduled = false;
    bool m_dirty = false;
    quint64 m_writeSeq = 0; // the newest write handed out
    std::unique_ptr<Writer> m_writer;
};

} // namespace korvala
