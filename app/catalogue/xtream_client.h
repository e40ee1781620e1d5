#pragma once

// The Xtream Codes player API: account addresses, answer decoding and the
// catalogue items made from the answers. The load sequence itself is
// CatalogueLoader::_fetchXtream (xtream_client.cpp), which reports through
// the same load state as a playlist.

#include "catalogue/catalogue_loader.h"
#include "catalogue/channel_entry.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace korvala {

// Category id (as text) to category name.
using CategoryNames = QHash<QString, QString>;

struct XtreamAccount {
    QString server; // scheme, host, optional port, no trailing "/"
    QString user;
    QString password;
    // The server's time zone (IANA id) from the login answer, for archive
    // addresses; empty: UTC.
    QString zone = {};

    // Splits "xtream://server:::user:::password" at every ":::"; parts after
    // the third are ignored, so a password holding ":::" is cut there.
    // nullopt when there are fewer than three parts.
    static std::optional<XtreamAccount> fromAddress(const QString& address);

    // player_api.php with the credentials percent-encoded as query values
    // ('+', '&', '#' and blanks in a password would otherwise change it), plus
    // "&action=" + action when given.
    QUrl apiUrl(const QString& action = {}) const;
    QString guideUrl() const;
    // server/kind/user/password/file, the credentials encoded only where a
    // path segment needs it ('/', '?', '#', '%', blanks).
    QString streamUrl(const QString& kind, const QString& file) const;
};

// A decoded JSON answer, or why it could not be read.
struct JsonAnswer {
    QJsonDocument document;
    std::optional<LoadError> error;
};

// Decodes an answer body by its Content-Type: the named character set, any
// this Qt can decode (bytes that are malformed in it are an error); without
// one, or with one it cannot decode, UTF-8, JSON's own encoding, falling back
// to Latin-1 only when the bytes are not valid UTF-8.
JsonAnswer decodeJsonAnswer(const QByteArray& body, const QByteArray& contentType);

// A JSON value as the text the catalogue stores: strings as they are, numbers
// as decimal text, anything else (missing, null, objects) empty.
QString jsonText(const QJsonValue& value);

// Season keys and episode numbers are shown with at least two digits.
QString padTwo(const QString& text);

// Items of one list answer, in answer order.
QList<ChannelEntry> liveItems(const QJsonArray& streams, const XtreamAccount& account,
                              const CategoryNames& categories);
QList<ChannelEntry> filmItems(const QJsonArray& streams, const XtreamAccount& account,
                              const CategoryNames& categories);
// The episodes of one series from its get_series_info answer; an error when
// the answer's "episodes" member is not an object.
struct EpisodeList {
    QList<ChannelEntry> items;
    std::optional<LoadError> error;
};
EpisodeList episodeItems(const QJsonObject& series, const QJsonObject& info, const XtreamAccount& account,
                         const CategoryNames& categories);

// What the load makes of each answer once it has arrived, without the
// network. They run on a worker: a large list is several megabytes of JSON,
// and even the small answers add up over hundreds of series.
enum class ListKind { Live, Film };
struct ListOutcome {
    QList<ChannelEntry> items;
    std::optional<LoadError> error;
};
struct SeriesOutcome {
    QJsonArray series;
    std::optional<LoadError> error;
};
struct CategoryOutcome {
    CategoryNames map;
    std::optional<LoadError> error;
};
// get_live_streams or get_vod_streams.
ListOutcome readXtreamList(const QList<QByteArray>& body, const QByteArray& contentType,
                           const XtreamAccount& account, const CategoryNames& categories, ListKind kind);
// get_series: the series to ask episodes of.
SeriesOutcome readXtreamSeriesList(const QList<QByteArray>& body, const QByteArray& contentType);
// get_live_categories, get_vod_categories, get_series_categories.
CategoryOutcome readXtreamCategories(const QList<QByteArray>& body, const QByteArray& contentType);
// get_series_info of one series of the get_series answer.
EpisodeList readXtreamEpisodes(const QList<QByteArray>& body, const QByteArray& contentType,
                               const QJsonObject& series, const XtreamAccount& account,
                               const CategoryNames& categories);
// The login answer: going on, no "user_info" (missing or null), or refused
// credentials ("auth" 0).
enum class XtreamLogin { Accepted, NoUserInfo, Refused };
XtreamLogin readXtreamLogin(const QJsonDocument& answer);
// The login answer's "server_info"."timezone" when this machine knows the
// zone, else empty (UTC).
QString xtreamServerZone(const QJsonDocument& answer);

// One category request. Yields an empty map on any failure (logged) and on a
// status other than 200 (silently). The request ends with owner (see
// HttpGetOptions::owner); it then yields an empty map silently.
QCoro::Task<CategoryNames> _fetchCategories(QNetworkAccessManager* nam, XtreamAccount account, QString action,
                                            int timeoutMs, QObject* owner = nullptr);

} // namespace korvala
