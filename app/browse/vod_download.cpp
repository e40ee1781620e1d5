#include "browse/vod_download.h"

#include "platform/address_rule.h"
#include "platform/desktop.h"
#include "platform/http.h"
#include "platform/log.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>

#include <qcoro/qcoronetworkreply.h>

#include <cmath>

namespace korvala {

namespace {

// Room kept in a name for " (NN)" when the same film is saved again.
constexpr int kCounterRoom = 5;

bool isForbidden(QChar c) {
    static const QString kForbidden = QStringLiteral("\\/:*?\"<>|");
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || kForbidden.contains(c);
}

// Windows refuses these as names, with any extension after them.
bool isDeviceName(const QString& name) {
    static const QRegularExpression kDevice(QStringLiteral("^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed();
    return kDevice.match(stem).hasMatch();
}

QString dropTrailingDotsAndBlanks(QString text) {
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == QLatin1Char('.') || text.at(end - 1).isSpace()))
        --end;
    text.truncate(end);
    return text;
}

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A name's length as the file system counts it: UTF-16 units on Windows,
// bytes of UTF-8 elsewhere (255 for one name on Linux).
qsizetype encodedLength(QStringView name) {
#ifdef Q_OS_WIN
    return name.size();
#else
    return name.toUtf8().size();
#endif
}

// The name without the characters that change how it reads: direction marks
// and overrides ("Film\u202Evkm.exe" reads as "Filmexe.mkv") and the other
// invisible format characters become "_", as do forbidden and control ones.
QString withSafeCharacters(const QString& displayName) {
    QString name;
    name.reserve(displayName.size());
    for (qsizetype i = 0; i < displayName.size(); ++i) {
        char32_t c = displayName.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < displayName.size() &&
            displayName.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(displayName.at(i), displayName.at(i + 1));
            ++i;
        }
        if (QChar::category(c) == QChar::Other_Format || (c < 0x10000 && isForbidden(QChar(char16_t(c)))) ||
            QChar::isSurrogate(c))
            name += QLatin1Char('_');
        else
            name += QStringView(QChar::fromUcs4(c));
    }
    return name;
}

// What a request for `to`, redirected from `from`, may carry: the entry's
// headers (its cookies, tokens, its agent) go only to the host they were
// named for; another host gets the program's own agent.
RequestHeaders headersFor(const QUrl& from, const QUrl& to, const RequestHeaders& headers) {
    return from.host().compare(to.host(), Qt::CaseInsensitive) == 0 ? headers : RequestHeaders();
}

} // namespace

QString downloadExtension(const QUrl& url) {
    // Only containers of video: a server must not decide that a click on the
    // saved film runs a program or a script.
    static const QStringList kVideo{"mp4", "m4v",  "mkv", "webm", "avi", "mov", "ts",  "m2ts", "mts",
                                    "mpg", "mpeg", "flv", "wmv",  "asf", "3gp", "ogv", "vob"};
    const QString path = url.path();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString extension = path.mid(dot + 1).toLower();
        if (kVideo.contains(extension))
            return QLatin1Char('.') + extension;
    }
    return QStringLiteral(".mp4");
}

QString downloadBaseName(const QString& displayName, int folderLength, int extensionLength) {
    QString name = dropTrailingDotsAndBlanks(withSafeCharacters(displayName).trimmed());
    if (name.isEmpty())
        name = QStringLiteral("video");
    if (isDeviceName(name))
        name.prepend(QLatin1Char('_'));
    // folder + separator + name + counter + extension + partial suffix < limit
    const int room = kDownloadPathLimit - 1 - folderLength - 1 - kCounterRoom - extensionLength -
                     int(qstrlen(kPartialSuffix));
    // One name of the file system holds 255 (bytes or units) with counter,
    // extension and partial suffix.
    const qsizetype nameRoom =
        kDownloadNameLimit - kCounterRoom - extensionLength - qsizetype(qstrlen(kPartialSuffix));
    if (name.size() > room || encodedLength(name) > nameRoom) {
        qsizetype cut = qMin<qsizetype>(name.size(), qMax(1, room));
        while (cut > 1 && encodedLength(QStringView(name).first(cut)) > nameRoom)
            --cut;
        if (cut < name.size() && name.at(cut).isLowSurrogate())
            --cut; // never split a character in two
        name = dropTrailingDotsAndBlanks(name.left(qMax<qsizetype>(cut, 1)));
        if (name.isEmpty())
            name = QStringLiteral("video");
    }
    return name;
}

QString freeDownloadPath(const QString& folder, const QString& base, const QString& extension,
                         const QSet<QString>& taken) {
    for (int n = 1;; ++n) {
        const QString name =
            n == 1 ? base + extension : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension);
        const QString path = folder + QLatin1Char('/') + name;
        if (!taken.contains(path) && !QFileInfo::exists(path))
            return path;
    }
}

QString zoneIdentifierStream(const QString& path) {
    return path + QStringLiteral(":Zone.Identifier");
}

QByteArray zoneIdentifierText() {
    return QByteArrayLiteral("[ZoneTransfer]\r\nZoneId=3\r\n");
}

bool markFromInternet(const QString& path) {
#ifdef Q_OS_WIN
    QFile mark(zoneIdentifierStream(path));
    if (!mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return mark.write(zoneIdentifierText()) == zoneIdentifierText().size();
#else
    Q_UNUSED(path);
    return false;
#endif
}

VodDownloader::VodDownloader(AppContext* context, QObject* parent) : QObject(parent), m_context(context) {
    connect(context->downloads(), &DownloadList::openFolderRequested, this, &VodDownloader::openFolder);
}

void VodDownloader::_downloadVodToDisk(const QString& displayName, const QString& address,
                                       const RequestHeaders& headers) {
    QCoro::Task<> task =
        download(displayName.isEmpty() ? QStringLiteral("video") : displayName, address, headers);
    Q_UNUSED(task); // it shows its own outcome
}

QCoro::Task<> VodDownloader::download(QString displayName, QString address, RequestHeaders headers) {
    QPointer<VodDownloader> self(this);
    AppContext* context = m_context;
    ++m_running;

    // The download runs in the background: a row of the downloads list.
    QPointer<DownloadList> list(context->downloads());
    const int id = list->add(displayName);
    bool cancelled = false;
    QPointer<QNetworkReply> reply;
    // The list's cancel stops the transfer.
    const QMetaObject::Connection cancelWatch =
        connect(list, &DownloadList::cancelRequested, this, [&, id](int which) {
            if (which != id)
                return;
            cancelled = true;
            if (reply)
                reply->abort();
        });

    QString failure;
    QString folder;
    QString target;
    QString partial;
    QFile file;
    qint64 received = 0;
    qint64 declared = -1;
    bool opened = false;

    // Only what a web server sends is saved: a playlist's "file:" or "data:"
    // address, a share or one of mpv's protocols would copy this machine's files.
    if (const auto problem = streamAddressProblem(address, AddressOrigin::Remote))
        failure = context->t(*problem);
    const QString downloads = context->options().desktop.downloads();
    if (failure.isEmpty() && downloads.isEmpty())
        failure = QStringLiteral("Exception: downloads dir not found");
    if (failure.isEmpty()) {
        folder = QDir::cleanPath(downloads + QLatin1Char('/') + QLatin1String(kDownloadSubfolder));
        if (!QDir().mkpath(folder))
            failure = QStringLiteral("Exception: cannot create ") + nativePath(folder);
    }
    const QUrl url(address);
    if (failure.isEmpty()) {
        const QString extension = downloadExtension(url);
        const QString base =
            downloadBaseName(displayName, int(nativePath(folder).size()), int(extension.size()));
        target = freeDownloadPath(folder, base, extension, m_targets);
        m_targets.insert(target);
        partial = target + QLatin1String(kPartialSuffix);
        file.setFileName(partial);
    }

    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> network(
        nullptr, [](QNetworkAccessManager* n) { n->deleteLater(); });
    if (failure.isEmpty() && !cancelled) {
        // A partial file left by an earlier run is no one's: it goes.
        if (QFileInfo::exists(partial))
            QFile::remove(partial);
        network.reset(context->http().create(nullptr));
    }
    // Redirects are followed here, one request each, so that every address
    // passes the rule of addresses and the headers follow only their host.
    QUrl current = url;
    RequestHeaders sent = headers;
    for (int hop = 0; failure.isEmpty() && !cancelled; ++hop) {
        QNetworkRequest request = makeRequest(current);
        for (const auto& [name, value] : sent)
            request.setRawHeader(name, value);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Qt's transfer limit counts from the last byte received: a silent server.
        request.setTransferTimeout(context->options().downloadStallMs);
        reply = network->get(request);
        // The transfer holds at most this much before the file has taken it,
        // however slow the disk.
        reply->setReadBufferSize(kReadBuffer);
        QNetworkReply* r = reply;
        const qint64 diskBytes = context->options().downloadDiskBytes;
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        const auto take = [&, r] {
            if (!failure.isEmpty() || cancelled) {
                if (r->isOpen())
                    r->skip(r->bytesAvailable()); // an error page's rest, read into nothing
                return;
            }
            if (!opened) {
                const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (status >= 300 && status < 400)
                    r->skip(r->bytesAvailable()); // a redirect's page, read into nothing
                if (status == 0 || (status >= 300 && status < 400))
                    return;
                if (status != 200) {
                    failure = QStringLiteral("Exception: HTTP %1").arg(status);
                    // An error page ends by itself and is read into nothing;
                    // any other answer is not waited for.
                    if (status < 400)
                        r->abort();
                    else
                        r->skip(r->bytesAvailable());
                    return;
                }
                if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
                    failure = file.errorString();
                    r->abort();
                    return;
                }
                opened = true;
                if (const QVariant length = r->header(QNetworkRequest::ContentLengthHeader); length.isValid())
                    declared = length.toLongLong();
                if (list)
                    list->setReceived(id, 0, declared);
            }
            while (r->bytesAvailable() > 0) {
                const qint64 n = r->read(buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                if (diskBytes >= 0 && received + n > diskBytes) {
                    failure = QStringLiteral("No space left on device");
                    r->abort();
                    return;
                }
                if (file.write(buffer.constData(), n) != n) {
                    failure = file.errorString();
                    r->abort();
                    return;
                }
                received += n;
                if (list)
                    list->setReceived(id, received, declared);
            }
        };
        connect(r, &QIODevice::readyRead, r, take);
        co_await qCoro(r).waitForFinished(std::chrono::milliseconds(-1));
        if (r->error() == QNetworkReply::NoError)
            take(); // what arrived with the end
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = r->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        r->disconnect();
        r->deleteLater();
        if (!failure.isEmpty() || cancelled)
            break;
        if (status >= 300 && status < 400 && target.isValid()) {
            const QUrl next = current.resolved(target);
            if (hop == kMaxRedirects)
                failure = QStringLiteral("Exception: too many redirects");
            else if (const auto problem = streamAddressProblem(next.toString(), AddressOrigin::Remote))
                failure = context->t(*problem);
            else if (current.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
                     next.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
                failure = context->t(QStringLiteral("download_insecure_redirect"));
            sent = headersFor(current, next, sent);
            current = next;
            continue;
        }
        if (status != 0 && status != 200)
            failure = QStringLiteral("Exception: HTTP %1").arg(status);
        else if (r->error() == QNetworkReply::OperationCanceledError)
            failure = QStringLiteral("no data received for %1 s")
                          .arg(context->options().downloadStallMs / 1000.0, 0, 'f', 0);
        else if (r->error() != QNetworkReply::NoError)
            failure = r->errorString();
        else if (received == 0)
            failure = context->t(QStringLiteral("download_empty")); // never a film of nothing
        else if (declared >= 0 && received != declared)
            failure = QStringLiteral("the transfer ended after %1 of %2 bytes").arg(received).arg(declared);
        break;
    }

    // The outcome. Nothing partial ever stands under the target's name.
    if (file.isOpen())
        file.close();
    QString savedName;
    if (failure.isEmpty() && !cancelled) {
        QString finalPath = target;
        if (!QFile::rename(partial, finalPath)) {
            // Another program took the name meanwhile: the next free one.
            QSet<QString> taken = self ? m_targets : QSet<QString>();
            finalPath = freeDownloadPath(folder, QFileInfo(target).completeBaseName(),
                                         QLatin1Char('.') + QFileInfo(target).suffix(), taken);
            if (!QFile::rename(partial, finalPath))
                failure = QStringLiteral("Exception: cannot write ") + nativePath(finalPath);
        }
        if (failure.isEmpty()) {
            partial.clear();
            savedName = QFileInfo(finalPath).fileName();
            markFromInternet(finalPath);
        }
    }
    if (!partial.isEmpty() && QFileInfo::exists(partial))
        QFile::remove(partial); // a failure to delete is ignored
    if (!self)
        co_return;
    m_targets.remove(target);
    QObject::disconnect(cancelWatch);
    if (cancelled) {
        if (list)
            list->finish(id, DownloadList::State::Cancelled);
    } else if (!failure.isEmpty()) {
        logLine(QStringLiteral("[Download] İndirme başarısız: ") + sanitizeUrlForLog(failure));
        if (list)
            list->finish(id, DownloadList::State::Failed, failure);
        showFailure(failure);
    } else {
        if (list)
            list->finish(id, DownloadList::State::Done, savedName, folder);
        showSuccess(savedName, folder);
    }
    --m_running;
    emit finished();
}

void VodDownloader::showSuccess(const QString& fileName, const QString& folder) {
    auto* note =
        new SnackNote(m_context->t(QStringLiteral("download_complete")) + QStringLiteral(": ") + fileName,
                      m_context->t(QStringLiteral("open_folder")));
    QPointer<VodDownloader> self(this);
    connect(note, &SnackNote::acted, note, [self, folder] {
        if (self)
            self->openFolder(folder);
    });
    m_context->dialogs()->showNote(note);
}

void VodDownloader::openFolder(const QString& folder) {
    const FolderOpener opener = folderOpener(QDir::toNativeSeparators(folder));
    if (!m_context->options().desktop.start(opener.program, opener.arguments))
        logLine(QStringLiteral("[Download] Klasör açılamadı: ") + opener.program);
}

void VodDownloader::showFailure(const QString& text) {
    m_context->dialogs()->showSnackBar(
        m_context->t(QStringLiteral("download_error")) + QStringLiteral(": ") + text, true);
}

} // namespace korvala
