// The guide reader on a fixed clock: the document whole, in pieces, from a
// device, and gzip-compressed must give the same guide, and every guide
// keeps the window rules: titles are never empty, every programme ends no
// earlier than now - 3 h and starts no later than now + 48 h, and each
// channel's list is sorted by start. The first input byte chooses the
// pieces; the input is also read as it is (a gzip stream in the corpus).
#include "fuzz_support.h"

#include "guide/xmltv_parser.h"

#include <QBuffer>
#include <QDateTime>

#include <zlib.h>

using namespace korvala;

namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1704477600000LL, Qt::UTC); // 2024-01-05 18:00 UTC

bool sameGuide(const XmlTvGuide& a, const XmlTvGuide& b) {
    if (a.channels().keys().size() != b.channels().keys().size())
        return false;
    for (auto it = a.channels().begin(); it != a.channels().end(); ++it) {
        const QList<XmlTvProgramme> other = b.programmes(it.key());
        if (other.size() != it->size())
            return false;
        for (qsizetype i = 0; i < other.size(); ++i) {
            const XmlTvProgramme& x = it->at(i);
            const XmlTvProgramme& y = other.at(i);
            if (x.startMs != y.startMs || x.endMs != y.endMs || x.title != y.title || x.desc != y.desc)
                return false;
        }
    }
    return true;
}

void checkRules(const XmlTvGuide& guide) {
    const qint64 now = kNow.toMSecsSinceEpoch();
    for (auto it = guide.channels().begin(); it != guide.channels().end(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty());
        FUZZ_CHECK(!it->isEmpty());
        for (qsizetype i = 0; i < it->size(); ++i) {
            const XmlTvProgramme& p = it->at(i);
            FUZZ_CHECK(!p.title.isEmpty());
            FUZZ_CHECK(p.endMs >= now - kGuideKeepBeforeMs);
            FUZZ_CHECK(p.startMs <= now + kGuideKeepAfterMs);
            if (i > 0)
                FUZZ_CHECK(it->at(i - 1).startMs <= p.startMs);
        }
    }
}

QByteArray gzip(QByteArrayView text) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fuzz::fail("deflateInit2", __FILE__, __LINE__);
    QByteArray out(qsizetype(deflateBound(&z, uLong(text.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int ret = deflate(&z, Z_FINISH);
    FUZZ_CHECK(ret == Z_STREAM_END);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    checkRules(_parseXmlTv(raw, kNow));

    const fuzz::Split input = fuzz::split(data, size);
    const QByteArray text = input.text.toByteArray();
    const XmlTvGuide whole = _parseXmlTv(text, kNow);
    checkRules(whole);

    QList<QByteArray> pieces;
    for (const QByteArrayView piece : input.pieces)
        pieces.append(piece.toByteArray());
    FUZZ_CHECK(sameGuide(_parseXmlTv(pieces, kNow), whole));

    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    FUZZ_CHECK(sameGuide(parseXmlTvDevice(&device, kNow), whole));

    // The same text compressed reads the same, unless the text itself starts
    // like a gzip stream (then the plain reading inflated it).
    if (!text.startsWith("\x1f\x8b")) {
        const QByteArray compressed = gzip(text);
        FUZZ_CHECK(sameGuide(_parseXmlTv(compressed, kNow), whole));
        // Cut short, it is no guide at all.
        if (compressed.size() > 20)
            FUZZ_CHECK(_parseXmlTv(compressed.first(compressed.size() - 5), kNow).isEmpty());
    }
    return 0;
}
