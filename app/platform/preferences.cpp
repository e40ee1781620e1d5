#include "platform/preferences.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

namespace korvala {

namespace {

// The preferences hold Xtream Codes passwords (scrambled, not enciphered),
// PIN digests and stream cookies: on a shared machine no other user may read
// them. Only a folder this program makes is narrowed; one the user named
// that already exists is left as it is.
bool makeDataDir(const QString& dataDir) {
    if (QFileInfo(dataDir).isDir())
        return true;
    if (!QDir().mkpath(dataDir))
        return false;
#ifndef Q_OS_WIN
    QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    return true;
}

void makeOwnerOnly(QFileDevice& file) {
#ifndef Q_OS_WIN
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#else
    Q_UNUSED(file);
#endif
}

void makeOwnerOnly(const QString& path) {
#ifndef Q_OS_WIN
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#else
    Q_UNUSED(path);
#endif
}
const QString kFileName = QStringLiteral("preferences.json");
const QString kTag = QStringLiteral("[Prefs]");

QString stamp() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}
} // namespace

// The writer thread and what it has written. A write takes the lock for its
// whole length, so a flush() on the interface thread and a background write
// never touch the file at once.
struct Preferences::Writer {
    std::mutex lock;
    quint64 written = 0; // sequence number of the newest write on disk
    QThreadPool pool;

    Writer() {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(5000);
        pool.setObjectName(QStringLiteral("preferences-writer"));
    }

    // Writes values as sequence number seq unless a newer write came first.
    // Returns the reason of a failure, empty on success or when skipped.
    QString write(const QString& dataDir, const QString& path, const QJsonObject& values, quint64 seq) {
        const std::lock_guard<std::mutex> hold(lock);
        if (seq <= written)
            return {};
        if (!makeDataDir(dataDir)) {
            logLine(kTag, QStringLiteral("Veri klasörü oluşturulamadı: %1").arg(dataDir));
            return QStringLiteral("mkpath");
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            logLine(kTag, QStringLiteral("Tercihler yazılamadı: %1").arg(file.errorString()));
            return file.errorString();
        }
        makeOwnerOnly(file); // the file being written, which takes the name at commit
        file.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
        if (!file.commit()) {
            logLine(kTag, QStringLiteral("Tercihler yazılamadı: %1").arg(file.errorString()));
            return file.errorString().isEmpty() ? QStringLiteral("commit") : file.errorString();
        }
        written = seq;
        return {};
    }
};

QString Preferences::defaultDataDir() {
    const QByteArray env = qgetenv("KORVALA_DATA_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.korvala-iptv");
    return dir;
}

Preferences::Preferences(QString dataDir, QObject* parent)
    : QObject(parent), m_dataDir(std::move(dataDir)), m_writer(std::make_unique<Writer>()) {
    load();
}

Preferences::~Preferences() {
    flush();
    m_writer->pool.waitForDone();
}

QString Preferences::filePath() const {
    return m_dataDir + QLatin1Char('/') + kFileName;
}

void Preferences::load() {
    QFile file(filePath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(kTag,
                QStringLiteral("Tercih dosyası okunamadı: %1 (%2)").arg(filePath(), file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        m_values = doc.object();
        return;
    }
    const QString reason = doc.isNull() ? error.errorString() : QStringLiteral("not a JSON object");
    const QString aside = filePath() + QStringLiteral(".corrupt-") + stamp();
    if (QFile::rename(filePath(), aside)) {
        makeOwnerOnly(aside); // an older file may have been readable by all
        m_movedAside = aside;
        logLine(kTag, QStringLiteral("Bozuk tercih dosyası kenara alındı: %1 (%2)").arg(aside, reason));
    } else {
        logLine(kTag, QStringLiteral("Bozuk tercih dosyası taşınamadı: %1 (%2)").arg(filePath(), reason));
    }
}

std::optional<QString> Preferences::getString(const QString& key) const {
    const QJsonValue v = m_values.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> Preferences::getStringList(const QString& key) const {
    const QJsonValue v = m_values.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        out << item.toString();
    }
    return out;
}

std::optional<qint64> Preferences::getInt(const QString& key) const {
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Outside qint64's range the conversion itself would be undefined.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return std::nullopt;
    const auto i = static_cast<qint64>(d);
    if (static_cast<double>(i) != d)
        return std::nullopt;
    return i;
}

std::optional<bool> Preferences::getBool(const QString& key) const {
    const QJsonValue v = m_values.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

void Preferences::setString(const QString& key, const QString& value) {
    set(key, value);
}

void Preferences::setStringList(const QString& key, const QStringList& value) {
    set(key, QJsonArray::fromStringList(value));
}

void Preferences::setInt(const QString& key, qint64 value) {
    set(key, static_cast<double>(value));
}

void Preferences::setBool(const QString& key, bool value) {
    set(key, value);
}

void Preferences::remove(const QString& key) {
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    scheduleWrite();
    emit changed(key);
}

void Preferences::set(const QString& key, const QJsonValue& value) {
    if (m_values.value(key) == value && m_values.contains(key))
        return;
    m_values.insert(key, value);
    scheduleWrite();
    emit changed(key);
}

void Preferences::scheduleWrite() {
    m_dirty = true;
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_writeScheduled = false;
        writeInBackground();
    });
}

void Preferences::writeInBackground() {
    if (!m_dirty)
        return;
    m_dirty = false;
    const quint64 seq = ++m_writeSeq;
    // The writer gets its own copy of the values (shared until the next change).
    m_writer->pool.start([this, values = m_values, seq, dataDir = m_dataDir, path = filePath()] {
        const QString failure = m_writer->write(dataDir, path, values, seq);
        if (failure.isEmpty())
            return;
        // Back on the object's thread: the change stays pending, so the next
        // write or flush() tries again. (This object outlives its writes: the
        // destructor waits for them.)
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                m_dirty = true;
                emit writeFailed(failure);
            },
            Qt::QueuedConnection);
    });
}

bool Preferences::flush() {
    if (!m_dirty) {
        // A write handed to the writer may still be running.
        m_writer->pool.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        return !m_dirty;
    }
    m_dirty = false;
    const QString failure = m_writer->write(m_dataDir, filePath(), m_values, ++m_writeSeq);
    if (failure.isEmpty())
        return true;
    m_dirty = true;
    emit writeFailed(failure);
    return false;
}

QString Preferences::keepAside(const QString& label, const QByteArray& content) {
    makeDataDir(m_dataDir);
    // Named by content, so the same text read again is kept once.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().left(12));
    const QString path = m_dataDir + QLatin1Char('/') + label + QStringLiteral(".unreadable-") + digest +
                         QStringLiteral(".txt");
    if (QFile::exists(path))
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    makeOwnerOnly(file);
    file.write(content);
    return file.commit() ? path : QString();
}

} // namespace korvala
