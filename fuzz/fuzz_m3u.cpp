// The playlist parser: the whole text in one go, fed in pieces, and consumed
// from a caller's buffer in pieces must give the same catalogue, the same
// counts of skipped items and the same view of the bytes; an archive address
// built for any entry passes the address rule or is refused. The first input
// byte chooses the pieces; its top bit also reads the text as Windows-1254.
#include "fuzz_support.h"

#include "catalogue/catchup.h"
#include "catalogue/m3u_parser.h"
#include "catalogue/playlist_charset.h"
#include "platform/address_rule.h"

#include <QDateTime>

using namespace korvala;

namespace {

bool sameStats(const M3uParseStats& a, const M3uParseStats& b) {
    return a.extinfLines == b.extinfLines && a.withoutAddress == b.withoutAddress &&
           a.unsupportedScheme == b.unsupportedScheme;
}

bool sameBytes(const PlaylistBytes& a, const PlaylistBytes& b) {
    return a.utf8Mark == b.utf8Mark && a.census.multiByte == b.census.multiByte &&
           a.census.invalid == b.census.invalid;
}

void checkEntries(const Catalogue& catalogue) {
    for (const ChannelEntry& entry : catalogue.channels) {
        FUZZ_CHECK(!entry.url().isEmpty());
        FUZZ_CHECK(!entry.type().isEmpty());
        // The stored texts are valid UTF-8 (malformed bytes read as U+FFFD),
        // so reading them back changes nothing.
        using Field = ChannelEntry::Field;
        for (const Field field : {Field::Name, Field::TvgName, Field::TvgId, Field::Url, Field::Logo}) {
            const QByteArray stored = entry.utf8(field).toByteArray();
            FUZZ_CHECK(entry.value(field).toUtf8() == stored);
        }
        // Whatever the archive attributes say, an address built from them is
        // one the address rule lets through, or there is none.
        static const QDateTime now = QDateTime::fromSecsSinceEpoch(1768080000);
        const CatchupAddress archive =
            catchupAddress(entry, now.addSecs(-5400), now.addSecs(-1800), now, QStringLiteral("id"));
        FUZZ_CHECK(archive.url.isEmpty() == (archive.refusal != CatchupRefusal::None));
        FUZZ_CHECK(archive.url.isEmpty() || !streamAddressProblem(archive.url, AddressOrigin::Remote));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Split input = fuzz::split(data, size);
    const QByteArrayView charset = size > 0 && (data[0] & 0x80) ? QByteArrayView("windows-1254") : "";

    M3uParser whole(charset);
    const Catalogue expected = whole.finish(input.text);
    checkEntries(expected);

    M3uParser fed(charset);
    for (const QByteArrayView piece : input.pieces)
        fed.feed(piece);
    const Catalogue fedResult = fed.finish();
    FUZZ_CHECK(fedResult.epgUrl == expected.epgUrl);
    FUZZ_CHECK(fedResult.channels == expected.channels);
    FUZZ_CHECK(sameStats(fed.stats(), whole.stats()));
    FUZZ_CHECK(sameBytes(fed.bytes(), whole.bytes()));

    // consume(): the caller keeps what the parser has not used yet and
    // appends the next piece to it.
    M3uParser consumer(charset);
    QByteArray buffer;
    for (const QByteArrayView piece : input.pieces) {
        buffer.append(piece);
        const qsizetype used = consumer.consume(buffer, false);
        FUZZ_CHECK(used >= 0 && used <= buffer.size());
        buffer.remove(0, used);
    }
    consumer.consume(buffer, true);
    const Catalogue consumed = consumer.finish();
    FUZZ_CHECK(consumed.epgUrl == expected.epgUrl);
    FUZZ_CHECK(consumed.channels == expected.channels);
    FUZZ_CHECK(sameStats(consumer.stats(), whole.stats()));
    FUZZ_CHECK(sameBytes(consumer.bytes(), whole.bytes()));

    if (charset.isEmpty()) {
        // The reading that chooses a character set, given the pieces.
        const std::optional<Catalogue> read = readPlaylist(
            [&](M3uParser& parser) {
                for (const QByteArrayView piece : input.pieces)
                    parser.feed(piece);
                return true;
            },
            "");
        FUZZ_CHECK(read.has_value());
        checkEntries(*read);
        if (playlistCharset(whole.bytes(), "").name.isEmpty())
            FUZZ_CHECK(read->channels == expected.channels);
    }
    return 0;
}
