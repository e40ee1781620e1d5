// Xtream Codes answers through the loader's own rules, without the network:
// the first input byte chooses the action and the Content-Type, the rest is
// the body, handed over in pieces as it arrives. Every item made has an
// address on the account's server and texts that survive UTF-8.
#include "fuzz_support.h"

#include "catalogue/xtream_client.h"

using namespace korvala;

namespace {

const XtreamAccount kAccount{QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("user"),
                             QStringLiteral("p@ss/word")};

const QByteArray kContentTypes[] = {
    "application/json",
    "application/json; charset=utf-8",
    "text/html; charset=ISO-8859-9",
    "application/json; charset=windows-1254",
    "",
    "text/plain; charset=utf-16",
    "application/json; charset=no-such-set",
    "application/json; charset=\"UTF-8\"",
};

void checkItems(const QList<ChannelEntry>& items) {
    for (const ChannelEntry& entry : items) {
        FUZZ_CHECK(entry.url().startsWith(kAccount.server + QLatin1Char('/')));
        for (const QString& key : entry.keys())
            FUZZ_CHECK(fuzz::isValidUtf16(entry.value(key)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Split input = fuzz::split(data, size);
    const quint8 control = size > 0 ? data[0] : 0;
    const QByteArray contentType = kContentTypes[(control >> 4) & 7];
    QList<QByteArray> body;
    for (const QByteArrayView piece : input.pieces)
        body.append(piece.toByteArray());

    switch ((control >> 1) % 6) {
    case 0: { // login
        const JsonAnswer answer = decodeJsonAnswer(input.text.toByteArray(), contentType);
        const XtreamLogin login = readXtreamLogin(answer.document);
        if (answer.error)
            FUZZ_CHECK(login == XtreamLogin::NoUserInfo);
        break;
    }
    case 1: { // categories
        const CategoryOutcome outcome = readXtreamCategories(body, contentType);
        FUZZ_CHECK(!outcome.error || outcome.map.isEmpty());
        break;
    }
    case 2:
    case 3: { // live streams and films, with the category names of the same answer
        const CategoryNames names = readXtreamCategories(body, contentType).map;
        const ListKind kind = (control >> 1) % 6 == 2 ? ListKind::Live : ListKind::Film;
        const ListOutcome outcome = readXtreamList(body, contentType, kAccount, names, kind);
        FUZZ_CHECK(!outcome.error || outcome.items.isEmpty());
        checkItems(outcome.items);
        break;
    }
    case 4: { // series list, then the first series' info from the same answer
        const SeriesOutcome series = readXtreamSeriesList(body, contentType);
        FUZZ_CHECK(!series.error || series.series.isEmpty());
        const QJsonObject first = series.series.isEmpty() ? QJsonObject() : series.series.first().toObject();
        checkItems(readXtreamEpisodes(body, contentType, first, kAccount, {}).items);
        break;
    }
    default: { // series info
        const QJsonObject series{{"name", "Dizi"}, {"cover", "http://127.0.0.1/c.jpg"}, {"category_id", 7}};
        const EpisodeList episodes =
            readXtreamEpisodes(body, contentType, series, kAccount, {{QStringLiteral("7"), "Dram"}});
        FUZZ_CHECK(!episodes.error || episodes.items.isEmpty());
        checkItems(episodes.items);
        break;
    }
    }
    return 0;
}
