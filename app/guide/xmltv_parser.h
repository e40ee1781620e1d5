#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QIODevice;

namespace korvala {

// One programme as the background parse hands it back. The texts are UTF-8
// views into the text store of the XmlTvGuide that holds the programme: a
// large guide keeps tens of thousands of descriptions, and one store of
// large blocks weighs far less than a string object per text.
struct XmlTvProgramme {
    qint64 startMs = 0; // milliseconds since 1970-01-01 00:00 UTC
    qint64 endMs = 0;
    QByteArrayView title;     // never empty
    QByteArrayView desc;      // empty when the guide has none
    QByteArrayView catchupId; // the "catchup-id" attribute, empty when absent
};

// Append-only storage of the guide's texts in large blocks.
class XmlTvTextStore {
public:
    QByteArrayView add(std::string_view text);

private:
    static constexpr size_t kBlock = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = kBlock; // of the last ordinary block
    char* m_current = nullptr;
};

// Why a guide kept no programme (None when it kept some): a guide says which
// of these the user must fix at its source.
enum class XmlTvEmptyReason {
    None,
    NotXmlTv,      // not well-formed XML, or no <programme> in it
    NoStopTimes,   // programmes without stop whose end no later programme gives
    OutsideWindow, // every programme ends before or starts after the kept window
};

// Programmes are kept when they end no earlier than now - 3 h (further back for channels
// with an archive, at most kGuideArchiveMaxDays) and start no
// later than now + 48 h.
inline constexpr qint64 kGuideKeepBeforeMs = 3LL * 3600 * 1000;
inline constexpr qint64 kGuideKeepAfterMs = 48LL * 3600 * 1000;
// The most days of past programmes kept for channels with an archive.
inline constexpr int kGuideArchiveMaxDays = 7;

// Corrections added to the times a guide writes, by channel id; channels not
// named take defaultMs. Applied as the times are read, before the window.
struct XmlTvShift {
    qint64 defaultMs = 0;
    QHash<QByteArray, qint64> byChannelMs;
    // How far before now programmes are kept: further than usual when the
    // playlist's channels keep an archive, so past programmes can be played.
    qint64 keepBeforeMs = kGuideKeepBeforeMs;
};

// Channel id -> programmes, each list sorted by start (equal starts keep
// document order), and the display names of those channels. Copies share the
// text store, so their views stay valid.
class XmlTvGuide {
public:
    XmlTvGuide() = default;
    XmlTvGuide(std::shared_ptr<const XmlTvTextStore> text, QHash<QString, QList<XmlTvProgramme>> channels,
               QHash<QString, QStringList> displayNames = {})
        : m_text(std::move(text)), m_channels(std::move(channels)), m_displayNames(std::move(displayNames)) {}

    const QHash<QString, QList<XmlTvProgramme>>& channels() const { return m_channels; }
    // The trimmed <display-name> texts of each <channel> that has programmes,
    // in document order.
    const QHash<QString, QStringList>& displayNames() const { return m_displayNames; }
    QList<XmlTvProgramme> programmes(const QString& channelId) const { return m_channels.value(channelId); }
    qsizetype size() const { return m_channels.size(); }
    bool isEmpty() const { return m_channels.isEmpty(); }
    qsizetype programmeCount() const;
    XmlTvEmptyReason emptyReason() const { return isEmpty() ? m_emptyReason : XmlTvEmptyReason::None; }
    void setEmptyReason(XmlTvEmptyReason reason) { m_emptyReason = reason; }

    // Several sources as one: each channel from the first source, in list
    // order, that has programmes for it (never a mix of two), with that
    // source's display names. The texts stay in the sources' stores.
    static XmlTvGuide merged(const QList<XmlTvGuide>& sources);

private:
    std::shared_ptr<const XmlTvTextStore> m_text;
    std::vector<std::shared_ptr<const XmlTvTextStore>> m_otherText; // of merged sources
    QHash<QString, QList<XmlTvProgramme>> m_channels;
    QHash<QString, QStringList> m_displayNames;
    XmlTvEmptyReason m_emptyReason = XmlTvEmptyReason::NotXmlTv;
};

// Parses an XMLTV document, plain or gzip-compressed (told apart by the gzip
// magic bytes, not by any name). A document that is valid UTF-8 is read as
// UTF-8 whatever it declares. Otherwise the declaration counts: a document
// that declares UTF-8 (or nothing) has its malformed sequences read as
// U+FFFD; UTF-16 (with a byte-order mark), ISO-8859-1 and every single-byte
// set the system's converters know (ISO-8859-9, Windows-1254, KOI8-R, ...)
// are read in that set. An encoding nobody knows gives the empty guide and a
// log line naming it. A document that is not well-formed XML, or a gzip
// stream that is cut short or corrupt, gives the empty guide. So does a
// document of more than 1 GiB of text after inflating, or with 64 MiB of text
// that holds no element (one comment or attribute that long), with a log
// line: a small gzip file can inflate a thousandfold. Programmes nested in
// programmes are visited 8 deep, and titles and descriptions keep their
// first 16 MiB, both without the white space around them (a title of only
// white space is no title).
//
// A programme without stop (or with an empty one) ends where the next
// programme of its channel starts, kept or not; the last one of a channel
// without stop is dropped. The window applies to the times so completed and
// shifted by `shift`. Pure function apart from the log lines: safe on a
// worker thread.
XmlTvGuide _parseXmlTv(const QByteArray& data, const QDateTime& now, const XmlTvShift& shift = {});

// The same parse on a document in the pieces it arrived in, never joined.
XmlTvGuide _parseXmlTv(const QList<QByteArray>& pieces, const QDateTime& now, const XmlTvShift& shift = {});

// The same parse reading from a device in pieces, so memory follows the
// programmes kept and not the size of the document. A read error counts as a
// document that is not well-formed. A device that cannot be read twice is
// read once, in the encoding the document's start names.
XmlTvGuide parseXmlTvDevice(QIODevice* device, const QDateTime& now, const XmlTvShift& shift = {});

// "YYYYMMDDhhmmss [+-]hhmm" to the instant it names. The shortened forms the
// format allows (YYYYMMDDhhmm, YYYYMMDDhh, YYYYMMDD) read the missing fields
// as zero; other lengths of fewer than 14 digits are no time. Characters
// after the 14th digit of the first part are ignored; an offset needs more than four
// characters once colons are removed (a lone "Z" or "+03" leaves the time in
// UTC). Out-of-range fields roll over (month 13 is January of the next year).
std::optional<QDateTime> _parseXmlTvTime(const QString& text);

// The same, in milliseconds since 1970 UTC, on raw attribute bytes.
std::optional<qint64> parseXmlTvTimeMs(std::string_view text);

} // namespace korvala
