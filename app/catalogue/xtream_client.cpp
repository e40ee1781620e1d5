/*
 * Loads a catalogue from a panel's player API and turns its JSON answers into ChannelEntry items.
 * The account is parsed from the profile address and used to build every request address.
 * _fetchXtream runs the sequence in a fixed order: a login that must be accepted, three category
 * requests in flight together, the live and film lists one after the other, then the series list,
 * whose episodes are fetched a few series at a time. Each answer is decoded and built on a worker
 * through QtConcurrent::run. After every await the coroutine checks that the loader still exists
 * and that its generation is current, so a superseded load stops without touching state.
 */
#include "catalogue/xtream_client.h"

#include "catalogue/catchup.h"
#include "catalogue/profile_source.h"
#include "catalogue/utf8_text.h"
#include "i18n/localisation.h"
#include "platform/charset.h"
#include "platform/http.h"
#include "platform/log.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringDecoder>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace korvala {

namespace {

using Field = ChannelEntry::Field;

// Number of get_series_info requests started before all of them are awaited; with 12 series the
// slices are 0–4, 5–9 and 10–11.
constexpr int kEpisodeSlice = 5;

// Encodes every character outside the unreserved set, so '&', '=', '+', '#' and blanks in a
// credential become %XX and cannot split or end the query; "a&b" becomes "a%26b".
QString queryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// For example "p@ss/1" becomes "p@ss%2F1": '@' is kept and '/' is encoded.
QString pathSegment(const QString& value) {
    // Sub-delimiters, ':' and '@' are allowed in a path segment and servers
    // compare them literally, so only what would end or split the segment is
    // encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!$&'()*+,;=:@"));
}

// A status other than 200: the request was answered, its content is skipped.
bool answeredOtherStatus(const HttpResult& result) {
    // Status 0 and timeouts are left to requestError. Callers check this first and treat a non-200
    // answer as an empty result that is not logged.
    return !result.timedOut && result.status != 0 && result.status != 200;
}

// The failure of a request that brought no usable answer.
std::optional<LoadError> requestError(const HttpResult& result, const QUrl& address) {
    // Only a result that is ok and carries a status is usable; any other result becomes an error
    // built from the result and the full address.
    if (result.ok() && result.status != 0)
        return std::nullopt;
    return LoadError::fromHttp(result, address.toString());
}

LoadError withAddress(LoadError error, const QUrl& address) {
    // The address carries the user name and password in its query; every log line built from this
    // text goes through sanitizeUrlForLog.
    error.text += QStringLiteral(": ") + address.toString();
    return error;
}

// Every answer is decoded on a worker, so the body stays in the pieces it
// arrived in until the worker joins them.
HttpGetOptions limited(int ms, QObject* owner) {
    // The owner ties the request's lifetime to that object, as HttpGetOptions::owner describes.
    HttpGetOptions options;
    options.timeoutMs = ms;
    options.owner = owner;
    options.keepPieces = true;
    return options;
}

// Every call in this file runs inside QtConcurrent::run, so both joining the pieces and decoding
// happen off the interface thread.
JsonAnswer decodePieces(const QList<QByteArray>& pieces, const QByteArray& contentType) {
    return decodeJsonAnswer(joinPieces(pieces), contentType);
}

// Shared by the three list readers when the answer parses as JSON but is an object rather than an
// array.
LoadError notAnArray() {
    return {LoadError::Kind::Format, QStringLiteral("Yanıt bir JSON dizisi değil")};
}

// A zero-length sleep suspends the coroutine until the event loop fires the timer, so pending
// interface events are handled between large batches of entries.
QCoro::Task<> yieldToInterface() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

// One of the three big lists: request, then decode and build on a worker.
QCoro::Task<ListOutcome> fetchList(QNetworkAccessManager* nam, QObject* owner, XtreamAccount account,
                                   QString action, int timeoutMs, CategoryNames categories, ListKind kind) {
    // The account, action and categories are taken by value, so they stay alive in the coroutine
    // frame across both awaits.
    const QUrl address = account.apiUrl(action);
    HttpResult result = co_await httpGet(nam, address, limited(timeoutMs, owner));
    // A non-200 answer yields an empty outcome with no error, so the caller neither logs nor adds
    // anything.
    if (answeredOtherStatus(result))
        co_return ListOutcome{};
    if (auto error = requestError(result, address))
        co_return ListOutcome{{}, error};
    // The received pieces are moved into the worker call rather than copied; decoding and item
    // building both happen there.
    ListOutcome outcome = co_await QtConcurrent::run(
        readXtreamList, std::move(result.pieces), result.contentType, account, std::move(categories), kind);
    // A decode error gets the request address appended, so the log shows which list failed.
    if (outcome.error)
        outcome.error = withAddress(*outcome.error, address);
    co_return outcome;
}

// Orders season keys: two numbers compare numerically, a number comes before a non-number, and
// anything else compares as text. So "2" comes before "10", where text order would put "10" first,
// and "3" comes before "Specials".
bool seasonBefore(const QString& a, const QString& b) {
    bool aNumber = false, bNumber = false;
    const qlonglong x = a.toLongLong(&aNumber);
    const qlonglong y = b.toLongLong(&bNumber);
    if (aNumber && bNumber)
        return x < y;
    // Exactly one of the two is a number; a comes first only when it is the numeric one.
    if (aNumber != bNumber)
        return aNumber;
    return a < b;
}

} // namespace

std::optional<XtreamAccount> XtreamAccount::fromAddress(const QString& address) {
    // Parsing is left to ProfileSource; any address that is not a panel source yields nullopt. The
    // zone is left empty here and is filled in after login.
    const std::optional<ProfileSource> source = ProfileSource::parse(address);
    if (!source || !source->isXtream())
        return std::nullopt;
    return XtreamAccount{source->server(), source->user(), source->password()};
}

QUrl XtreamAccount::apiUrl(const QString& action) const {
    // The server is used as it is. The action is appended without encoding, so it must already be
    // query-safe; every caller in this file passes a fixed action name.
    QString text = server + QStringLiteral("/player_api.php?username=") + queryValue(user) +
                   QStringLiteral("&password=") + queryValue(password);
    if (!action.isEmpty())
        text += QStringLiteral("&action=") + action;
    return QUrl(text);
}

QString XtreamAccount::guideUrl() const {
    // The same credentials query as apiUrl without an action, on xmltv.php, and returned as text
    // rather than a QUrl.
    return server + QStringLiteral("/xmltv.php?username=") + queryValue(user) + QStringLiteral("&password=") +
           queryValue(password);
}

QString XtreamAccount::streamUrl(const QString& kind, const QString& file) const {
    // The kind and file are not encoded. Callers build file from an id and an extension, so
    // ("live", "42.ts") gives server/live/user/password/42.ts.
    return server + QLatin1Char('/') + kind + QLatin1Char('/') + pathSegment(user) + QLatin1Char('/') +
           pathSegment(password) + QLatin1Char('/') + file;
}

JsonAnswer decodeJsonAnswer(const QByteArray& body, const QByteArray& contentType) {
    // An empty charset means Content-Type named none.
    const QByteArray charset = charsetParameter(contentType);
    // Qt knows UTF-8, UTF-16/32 and Latin-1 by itself; other names (such as
    // windows-1254 or ISO-8859-9 of Turkish panels) it decodes through ICU.
    QStringDecoder decoder;
    // A default-constructed decoder is invalid. It stays invalid when there is no charset, which
    // sends the body to the last branch.
    if (!charset.isEmpty())
        decoder = QStringDecoder(charset.constData());
    QByteArray utf8Bytes;
    // An empty charset does not map to UTF-8, so only an explicit UTF-8 label reaches this branch.
    // Valid bytes are kept unchanged; malformed ones are an error rather than being replaced.
    if (QStringConverter::encodingForName(charset) == QStringConverter::Utf8) {
        if (!utf8::isValid(body))
            return {{}, LoadError{LoadError::Kind::Format, QStringLiteral("Yanıt geçerli UTF-8 değil")}};
        utf8Bytes = body;
    } else if (decoder.isValid()) {
        const QString text = decoder.decode(body);
        // Any byte that is malformed in the named character set fails the whole answer.
        if (decoder.hasError())
            return {
                {},
                LoadError{LoadError::Kind::Format,
                          QStringLiteral("Yanıt %1 olarak çözülemedi").arg(QString::fromLatin1(charset))}};
        // QJsonDocument::fromJson reads UTF-8, so decoded text is re-encoded.
        utf8Bytes = text.toUtf8();
    } else {
        // No character set (or one this program cannot decode): JSON is UTF-8
        // by definition, and old panels that label it text/html still send
        // UTF-8; only bytes that are not UTF-8 are taken as Latin-1.
        utf8Bytes = utf8::isValid(body) ? body : QString::fromLatin1(body).toUtf8();
    }
    QJsonParseError parseError;
    JsonAnswer answer;
    answer.document = QJsonDocument::fromJson(utf8Bytes, &parseError);
    // The offset counts bytes in utf8Bytes, which can differ from the offset in the body when the
    // body was converted.
    if (parseError.error != QJsonParseError::NoError)
        answer.error = LoadError{LoadError::Kind::Format, QStringLiteral("Yanıt JSON değil (%1, konum %2)")
                                                              .arg(parseError.errorString())
                                                              .arg(parseError.offset)};
    return answer;
}

QString jsonText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Integral values below this bound convert exactly to qint64, so ids such as 12345678 come
        // out as plain digits with no exponent or fraction. Other numbers use the shortest form
        // that reads back the same, for example 1.5 becomes "1.5".
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.007199254740992e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // Null, undefined, arrays and objects give empty text, so a missing member and an empty
        // string look the same to callers.
        return QString();
    }
}

QString padTwo(const QString& text) {
    // "1" becomes "01", "" becomes "00", and "12" or "123" stay as they are.
    return text.size() >= 2 ? text : text.rightJustified(2, QLatin1Char('0'));
}

namespace {

// A channel the panel keeps an archive of: its addresses are the panel's own
// form, its days as the panel says (not a whole number of at least one: the
// usual week).
void addArchive(ChannelEntry& entry, const QString& duration, const QString& zone) {
    bool ok = false;
    const int days = duration.toInt(&ok);
    entry.setValue(QString::fromLatin1(kCatchupField), catchupModeName(CatchupMode::Xc));
    // A duration of "3" stores 3. A duration of "0", "" or "abc" stores kDefaultCatchupDays.
    entry.setValue(QString::fromLatin1(kCatchupDaysField),
                   QString::number(ok && days >= 1 ? days : kDefaultCatchupDays));
    // With no zone the field is not set at all, rather than being set to empty text.
    if (!zone.isEmpty())
        entry.setValue(QString::fromLatin1(kCatchupZoneField), zone);
}

} // namespace

QList<ChannelEntry> liveItems(const QJsonArray& streams, const XtreamAccount& account,
                              const CategoryNames& categories) {
    QList<ChannelEntry> items;
    // This reserves room for every array element, even though non-object elements are skipped.
    items.reserve(streams.size());
    // The type name is used both as the entry's type and as its category when the category id is
    // missing or unknown.
    const QString fallback = typeLive();
    for (const QJsonValue& value : streams) {
        if (!value.isObject())
            continue;
        const QJsonObject stream = value.toObject();
        const QString name = jsonText(stream.value(QLatin1String("name")));
        const QString id = jsonText(stream.value(QLatin1String("stream_id")));
        ChannelEntry entry{
            {Field::Name, name},
            {Field::TvgName, name},
            {Field::TvgId, jsonText(stream.value(QLatin1String("epg_channel_id")))},
            {Field::Url, account.streamUrl(QStringLiteral("live"), id + QStringLiteral(".ts"))},
            {Field::Logo, jsonText(stream.value(QLatin1String("stream_icon")))},
            {Field::Category,
             categories.value(jsonText(stream.value(QLatin1String("category_id"))), fallback)},
            {Field::Type, fallback},
        };
        // Both the number 1 and the string "1" read as "1" through jsonText, so either form
        // enables the archive.
        if (jsonText(stream.value(QLatin1String("tv_archive"))) == QLatin1String("1"))
            addArchive(entry, jsonText(stream.value(QLatin1String("tv_archive_duration"))), account.zone);
        items.append(std::move(entry));
    }
    return items;
}

QList<ChannelEntry> filmItems(const QJsonArray& streams, const XtreamAccount& account,
                              const CategoryNames& categories) {
    QList<ChannelEntry> items;
    items.reserve(streams.size());
    const QString fallback = typeMovie();
    for (const QJsonValue& value : streams) {
        if (!value.isObject())
            continue;
        const QJsonObject stream = value.toObject();
        const QString name = jsonText(stream.value(QLatin1String("name")));
        QString extension = jsonText(stream.value(QLatin1String("container_extension")));
        // With no extension the file is "<id>.mp4", for example id 77 gives 77.mp4.
        if (extension.isEmpty())
            extension = QStringLiteral("mp4");
        const QString id = jsonText(stream.value(QLatin1String("stream_id")));
        items.append(ChannelEntry{
            {Field::Name, name},
            {Field::TvgName, name},
            {Field::TvgId, QString()},
            {Field::Url, account.streamUrl(QStringLiteral("movie"), id + QLatin1Char('.') + extension)},
            {Field::Logo, jsonText(stream.value(QLatin1String("stream_icon")))},
            {Field::Category,
             categories.value(jsonText(stream.value(QLatin1String("category_id"))), fallback)},
            {Field::Type, fallback},
        });
    }
    return items;
}

EpisodeList episodeItems(const QJsonObject& series, const QJsonObject& info, const XtreamAccount& account,
                         const CategoryNames& categories) {
    const QJsonValue episodes = info.value(QLatin1String("episodes"));
    // This also covers an answer whose document was not an object, since its members are then all
    // undefined.
    if (!episodes.isObject())
        return {{}, LoadError{LoadError::Kind::Format, QStringLiteral("\"episodes\" bir nesne değil")}};
    const QJsonObject seasons = episodes.toObject();
    const QString seriesName = jsonText(series.value(QLatin1String("name")));
    const QString cover = jsonText(series.value(QLatin1String("cover")));
    const QString category =
        categories.value(jsonText(series.value(QLatin1String("category_id"))), typeSeries());
    // The JSON object does not keep the answer's member order; seasons are
    // numbers in every panel seen, so numeric order restores it.
    QStringList keys = seasons.keys();
    // stable_sort keeps the keys' existing order among keys that seasonBefore treats as equal.
    std::stable_sort(keys.begin(), keys.end(), seasonBefore);

    EpisodeList list;
    for (const QString& season : keys) {
        const QString seasonText = padTwo(season);
        // A season value that is not an array gives an empty array, so that season adds no
        // episodes.
        for (const QJsonValue& value : seasons.value(season).toArray()) {
            if (!value.isObject())
                continue;
            const QJsonObject episode = value.toObject();
            const QString title = jsonText(episode.value(QLatin1String("title")));
            // Series "Show", season "1", episode_num 3 and title "Pilot" give "Show S01E03 -
            // Pilot"; without a title the name ends at "E03".
            QString name = seriesName + QStringLiteral(" S") + seasonText + QLatin1Char('E') +
                           padTwo(jsonText(episode.value(QLatin1String("episode_num"))));
            if (!title.isEmpty())
                name += QStringLiteral(" - ") + title;
            QString extension = jsonText(episode.value(QLatin1String("container_extension")));
            if (extension.isEmpty())
                extension = QStringLiteral("mp4");
            const QString id = jsonText(episode.value(QLatin1String("id")));
            // Episode entries set no TvgId field and use the series cover as their logo.
            list.items.append(ChannelEntry{
                {Field::Name, name},
                {Field::TvgName, name},
                {Field::Url, account.streamUrl(QStringLiteral("series"), id + QLatin1Char('.') + extension)},
                {Field::Logo, cover},
                {Field::Category, category},
                {Field::Type, typeSeries()},
            });
        }
    }
    return list;
}

ListOutcome readXtreamList(const QList<QByteArray>& body, const QByteArray& contentType,
                           const XtreamAccount& account, const CategoryNames& categories, ListKind kind) {
    JsonAnswer answer = decodePieces(body, contentType);
    if (answer.error)
        return {{}, answer.error};
    if (!answer.document.isArray())
        return {{}, notAnArray()};
    const QJsonArray array = answer.document.array();
    // Any kind other than Live is built as films.
    return {kind == ListKind::Live ? liveItems(array, account, categories)
                                   : filmItems(array, account, categories),
            std::nullopt};
}

SeriesOutcome readXtreamSeriesList(const QList<QByteArray>& body, const QByteArray& contentType) {
    JsonAnswer answer = decodePieces(body, contentType);
    if (answer.error)
        return {{}, answer.error};
    if (!answer.document.isArray())
        return {{}, notAnArray()};
    // Only the raw array is returned; each series is turned into episodes later through its own
    // get_series_info request.
    return {answer.document.array(), std::nullopt};
}

CategoryOutcome readXtreamCategories(const QList<QByteArray>& body, const QByteArray& contentType) {
    const JsonAnswer answer = decodePieces(body, contentType);
    if (answer.error)
        return {{}, answer.error};
    if (!answer.document.isArray())
        return {{}, notAnArray()};
    CategoryOutcome outcome;
    for (const QJsonValue& value : answer.document.array()) {
        // A non-object element becomes an empty object, which inserts an empty id mapped to an
        // empty name. A repeated category_id replaces the earlier name, because QHash::insert
        // overwrites.
        const QJsonObject category = value.toObject();
        outcome.map.insert(jsonText(category.value(QLatin1String("category_id"))),
                           jsonText(category.value(QLatin1String("category_name"))));
    }
    return outcome;
}

EpisodeList readXtreamEpisodes(const QList<QByteArray>& body, const QByteArray& contentType,
                               const QJsonObject& series, const XtreamAccount& account,
                               const CategoryNames& categories) {
    const JsonAnswer answer = decodePieces(body, contentType);
    if (answer.error)
        return {{}, answer.error};
    // An array or empty document gives an empty object here, and episodeItems then reports that
    // "episodes" is not an object.
    return episodeItems(series, answer.document.object(), account, categories);
}

XtreamLogin readXtreamLogin(const QJsonDocument& answer) {
    const QJsonValue userInfo = answer.object().value(QLatin1String("user_info"));
    // Any other type of user_info value goes on to the auth check.
    if (userInfo.isUndefined() || userInfo.isNull())
        return XtreamLogin::NoUserInfo;
    // Panels answer wrong credentials with {"user_info": {"auth": 0}} and
    // status 200; going on would end in an empty catalogue that looks loaded.
    if (jsonText(userInfo.toObject().value(QLatin1String("auth"))) == QLatin1String("0"))
        return XtreamLogin::Refused;
    return XtreamLogin::Accepted;
}

QString xtreamServerZone(const QJsonDocument& answer) {
    const QString zone =
        jsonText(
            answer.object().value(QLatin1String("server_info")).toObject().value(QLatin1String("timezone")))
            .trimmed();
    // The zone is kept only when QTimeZone knows it, so later archive addresses never carry a zone
    // this machine cannot use.
    if (zone.isEmpty() || !QTimeZone(zone.toUtf8()).isValid())
        return {};
    return zone;
}

QCoro::Task<CategoryNames> _fetchCategories(QNetworkAccessManager* nam, XtreamAccount account, QString action,
                                            int timeoutMs, QObject* owner) {
    // The QPointer tells whether owner was destroyed while the request or the worker was pending.
    // With a null owner both checks are skipped.
    const QPointer<QObject> alive(owner);
    const QUrl address = account.apiUrl(action);
    HttpResult result = co_await httpGet(nam, address, limited(timeoutMs, owner));
    // Aborted because its owner is gone: nobody waits for the answer.
    if (owner && !alive)
        co_return CategoryNames();
    // A non-200 answer yields an empty map without a log line, unlike a failed request or decode.
    if (answeredOtherStatus(result))
        co_return CategoryNames();
    std::optional<LoadError> error = requestError(result, address);
    CategoryOutcome outcome;
    if (!error) {
        // The checks after this await repeat the owner test, because the owner can go away while
        // the worker runs.
        outcome =
            co_await QtConcurrent::run(readXtreamCategories, std::move(result.pieces), result.contentType);
        if (owner && !alive)
            co_return CategoryNames();
        if (outcome.error)
            error = withAddress(*outcome.error, address);
    }
    if (error) {
        logLine(QStringLiteral("[Xtream] Kategori çekme hatası (") + action + QStringLiteral("): ") +
                sanitizeUrlForLog(error->text));
        co_return CategoryNames();
    }
    // Moving the map out avoids a copy as the task completes.
    co_return std::move(outcome.map);
}

QCoro::Task<> CatalogueLoader::_fetchXtream(QString url, quint64 generation) {
    // The coroutine can resume after the loader is destroyed; each resumption checks self before
    // touching members, and also checks current(generation) so a newer load wins.
    QPointer<CatalogueLoader> self(this);
    const QString authError = m_services.texts->t(QStringLiteral("xtream_auth_error"));
    const std::optional<XtreamAccount> parsed = XtreamAccount::fromAddress(url);
    if (!parsed) {
        fail(authError);
        co_return;
    }
    XtreamAccount account = *parsed;
    // Only called after the self and generation checks, so the captured this is still alive when
    // it runs.
    auto general = [this](const LoadError& error) {
        logLine(QStringLiteral("[Xtream] Genel bağlantı hatası: ") + sanitizeUrlForLog(error.text));
        fail(_buildErrorMsg(error, *m_services.texts));
    };

    // The login request is player_api.php with no action.
    const QUrl loginAddress = account.apiUrl();
    HttpResult login = co_await httpGet(m_nam, loginAddress, limited(m_limits.xtreamLoginMs, this));
    if (!self || !current(generation))
        co_return;
    // A non-200 login answer is reported as an authentication failure, not as a general connection
    // error.
    if (answeredOtherStatus(login)) {
        logLine(QStringLiteral("[Xtream] Auth başarısız HTTP ") + QString::number(login.status));
        fail(authError);
        co_return;
    }
    if (auto error = requestError(login, loginAddress)) {
        general(*error);
        co_return;
    }
    const JsonAnswer answer =
        co_await QtConcurrent::run(decodePieces, std::move(login.pieces), login.contentType);
    if (!self || !current(generation))
        co_return;
    if (answer.error) {
        general(withAddress(*answer.error, loginAddress));
        co_return;
    }
    const XtreamLogin verdict = readXtreamLogin(answer.document);
    if (verdict == XtreamLogin::NoUserInfo) {
        logLine(QStringLiteral("[Xtream] user_info alanı boş — kimlik bilgileri hatalı"));
        fail(authError);
        co_return;
    }
    if (verdict == XtreamLogin::Refused) {
        logLine(QStringLiteral("[Xtream] Giriş reddedildi (auth 0) — kimlik bilgileri hatalı"));
        fail(authError);
        co_return;
    }
    // The zone must be set before the lists are built, because addArchive reads account.zone for
    // each live entry.
    account.zone = xtreamServerZone(answer.document);

    // All three tasks are created before the first co_await, so the three category requests are in
    // flight together. The awaits that follow only collect their results, in a fixed order.
    QCoro::Task<CategoryNames> liveTask = _fetchCategories(
        m_nam, account, QStringLiteral("get_live_categories"), m_limits.xtreamCategoriesMs, this);
    QCoro::Task<CategoryNames> filmTask = _fetchCategories(
        m_nam, account, QStringLiteral("get_vod_categories"), m_limits.xtreamCategoriesMs, this);
    QCoro::Task<CategoryNames> seriesTask = _fetchCategories(
        m_nam, account, QStringLiteral("get_series_categories"), m_limits.xtreamCategoriesMs, this);
    CategoryNames liveCategories = co_await liveTask;
    CategoryNames filmCategories = co_await filmTask;
    const CategoryNames seriesCategories = co_await seriesTask;
    if (!self || !current(generation))
        co_return;
    setProgress(0.05);

    // Each stage points at one of the local category maps, which live in the coroutine frame for
    // as long as the loop runs.
    struct Stage {
        QString action;
        ListKind kind;
        CategoryNames* categories;
        const char* logPrefix;
        double progress;
    };
    const Stage stages[] = {
        {QStringLiteral("get_live_streams"), ListKind::Live, &liveCategories,
         "[Xtream] Live stream çekme hatası: ", 0.35},
        {QStringLiteral("get_vod_streams"), ListKind::Film, &filmCategories,
         "[Xtream] VOD stream çekme hatası: ", 0.65},
    };
    for (const Stage& stage : stages) {
        ListOutcome outcome = co_await fetchList(m_nam, this, account, stage.action, m_limits.xtreamListMs,
                                                 *stage.categories, stage.kind);
        if (!self || !current(generation))
            co_return;
        // A failed list is logged and the load goes on with the next stage, so a panel without
        // films still shows its live channels.
        if (outcome.error)
            logLine(QString::fromUtf8(stage.logPrefix) + sanitizeUrlForLog(outcome.error->text));
        else
            addEntries(outcome.items);
        setProgress(stage.progress);
        // Yielding after each stage lets the interface catch up after a large batch of entries.
        co_await yieldToInterface();
        if (!self || !current(generation))
            co_return;
    }

    const QUrl seriesAddress = account.apiUrl(QStringLiteral("get_series"));
    HttpResult seriesAnswer = co_await httpGet(m_nam, seriesAddress, limited(m_limits.xtreamListMs, this));
    if (!self || !current(generation))
        co_return;
    QJsonArray seriesList;
    // A non-200 answer leaves the series list empty without a log line; the episode loop then does
    // nothing.
    if (!answeredOtherStatus(seriesAnswer)) {
        std::optional<LoadError> error = requestError(seriesAnswer, seriesAddress);
        if (!error) {
            SeriesOutcome outcome = co_await QtConcurrent::run(
                readXtreamSeriesList, std::move(seriesAnswer.pieces), seriesAnswer.contentType);
            if (!self || !current(generation))
                co_return;
            if (outcome.error)
                error = withAddress(*outcome.error, seriesAddress);
            // On error the outcome holds an empty array, so nothing is fetched for it.
            seriesList = outcome.series;
        }
        if (error)
            logLine(QStringLiteral("[Xtream] Dizi listesi çekme hatası: ") + sanitizeUrlForLog(error->text));
    }

    const qsizetype total = seriesList.size();
    // With no series the loop is skipped, so the progress formula never divides by zero.
    for (qsizetype start = 0; start < total; start += kEpisodeSlice) {
        const qsizetype end = std::min(total, start + kEpisodeSlice);
        std::vector<QCoro::Task<>> slice;
        for (qsizetype i = start; i < end; ++i)
            slice.push_back(fetchEpisodes(account.server, account.user, account.password,
                                          seriesList.at(i).toObject(), seriesCategories, generation));
        // The tasks were already started when created, so awaiting them in turn waits for the
        // whole slice.
        for (QCoro::Task<>& task : slice)
            co_await task;
        if (!self || !current(generation))
            co_return;
        // With 12 series, progress after the first slice is 5/12 * 0.33 + 0.65 = 0.7875, and after
        // the last slice it is 0.98, just below the final 1.0.
        setProgress(double(end) / double(total) * 0.33 + 0.65);
        co_await yieldToInterface();
        if (!self || !current(generation))
            co_return;
    }

    setProgress(1.0);
    // The guide address is set only when the load reaches its end, and before settle runs.
    m_guideAddress = account.guideUrl();
    co_await settle(generation);
}

// Every argument is taken by value, so each task keeps its own copies after the slice loop that
// created it moves on.
QCoro::Task<> CatalogueLoader::fetchEpisodes(QString server, QString user, QString password,
                                             QJsonObject series, QHash<QString, QString> categories,
                                             quint64 generation) {
    QPointer<CatalogueLoader> self(this);
    const XtreamAccount account{std::move(server), std::move(user), std::move(password)};
    QString id = jsonText(series.value(QLatin1String("series_id")));
    // Some answers name the key "id" instead; with neither key the request goes out with an empty
    // series_id.
    if (id.isEmpty())
        id = jsonText(series.value(QLatin1String("id")));
    QUrl address = account.apiUrl(QStringLiteral("get_series_info"));
    // The id is appended to the query, which is already fully encoded, as an encoded value;
    // StrictMode keeps that encoding as it is.
    address.setQuery(address.query(QUrl::FullyEncoded) + QStringLiteral("&series_id=") + queryValue(id),
                     QUrl::StrictMode);
    HttpResult result = co_await httpGet(m_nam, address, limited(m_limits.xtreamEpisodesMs, this));
    if (!self || !current(generation))
        co_return;
    // A non-200 answer skips this series silently; the other series of the slice are not affected.
    if (answeredOtherStatus(result))
        co_return;
    std::optional<LoadError> error = requestError(result, address);
    EpisodeList episodes;
    if (!error) {
        episodes =
            co_await QtConcurrent::run(readXtreamEpisodes, std::move(result.pieces), result.contentType,
                                       std::move(series), account, std::move(categories));
        if (!self || !current(generation))
            co_return;
        if (episodes.error)
            error = withAddress(*episodes.error, address);
    }
    if (error) {
        logLine(QStringLiteral("[Xtream] Bölüm çekme hatası: ") + sanitizeUrlForLog(error->text));
        co_return;
    }
    // Entries are added only for a series whose answer decoded without error, so a failed series
    // adds nothing.
    addEntries(episodes.items);
}

} // namespace korvala
