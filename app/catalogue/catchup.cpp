/*
 * Builds catch-up (archive playback) addresses for guide programmes and derives the catch-up
 * fields kept on entries. catchupFields turns a playlist entry's and its header's catch-up
 * attributes into name/value pairs; catchupOf reads those pairs back into a CatchupInfo.
 * catchupAddress checks the programme's times against now and the archive depth, then fills
 * Moments with Unix seconds and calendar times in the server's zone plus a correction. It builds
 * the address by mode: it expands placeholders in a source template or rewrites the live address
 * (shift, Flussonic, Xtream Codes). Every built address must pass streamAddressProblem, and
 * refusals map to text keys through catchupRefusalKey.
 */
#include "catalogue/catchup.h"

#include "platform/address_rule.h"

#include <QTimeZone>

#include <cmath>
#include <optional>

namespace korvala {

namespace {

// The field names, made once: catchupOf runs for every row a guide shows.
struct FieldKeys {
    QString mode = QString::fromLatin1(kCatchupField);
    QString source = QString::fromLatin1(kCatchupSourceField);
    QString days = QString::fromLatin1(kCatchupDaysField);
    QString correction = QString::fromLatin1(kCatchupCorrectionField);
    QString zone = QString::fromLatin1(kCatchupZoneField);
};

const FieldKeys& fieldKeys() {
    // A function-local static is built once, on the first call.
    static const FieldKeys keys;
    return keys;
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A whole number of at least 1 written with digits alone; 0 otherwise. Nine
// digits at most, so no figure built from it overflows.
qint64 wholeAtLeastOne(QStringView text) {
    // Nine digits keep the value at 999,999,999 or below, so days × 24 × 3600 in catchupAddress
    // stays within qint64. Example: "123" gives 123, while "0", "-5", "1a" and "" all give 0.
    if (text.isEmpty() || text.size() > 9)
        return 0;
    qint64 value = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Hours as a plain decimal number ("2", "-1.5", "+0.25"), else 0. Six whole
// digits at most: a century is more than any list means.
double plainHours(QStringView text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype whole = 0, fraction = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++whole;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++fraction;
    }
    if (i != text.size() || whole + fraction == 0 || whole > 6 || fraction > 6)
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Servers refuse request lines past a few kilobytes; a source far longer is
// no address anyone meant, and is not sent anywhere.
constexpr qsizetype kMaxSource = 16 * 1024;

qint64 floorDiv(qint64 a, qint64 b) {
    // Division that rounds toward negative infinity: floorDiv(-7, 60) is -1, while -7 / 60 is 0.
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

QString padded(int value, int width) {
    return QString::number(value).rightJustified(width, u'0');
}

// What the placeholders of one address stand for.
struct Moments {
    // Unix seconds feed the number placeholders. The calendar copies carry the zone and correction
    // and feed the date and time fields.
    qint64 start = 0, end = 0, now = 0; // Unix seconds, never moved
    QDateTime startCal, endCal, nowCal; // calendar fields: UTC or the server's zone, corrected
    QString catchupId;                  // empty: "{catchup-id}" stays as written
};

QString calendarField(const QDateTime& t, QChar letter) {
    // Any letter other than these six gives an empty string, which the callers treat as not a
    // field.
    switch (letter.unicode()) {
    case u'Y':
        return padded(t.date().year(), 4);
    case u'm':
        return padded(t.date().month(), 2);
    case u'd':
        return padded(t.date().day(), 2);
    case u'H':
        return padded(t.time().hour(), 2);
    case u'M':
        return padded(t.time().minute(), 2);
    case u'S':
        return padded(t.time().second(), 2);
    default:
        return {};
    }
}

// "{utc:FMT}": each of the letters Y m d H M S is a field, the rest stays.
QString calendarFormat(const QDateTime& t, QStringView format) {
    // Example: format "H:M" with a calendar start of 9:05 gives "09:05". The colon is not a field
    // letter and is copied unchanged.
    QString out;
    for (QChar c : format) {
        const QString field = calendarField(t, c);
        if (field.isEmpty())
            out += c;
        else
            out += field;
    }
    return out;
}

// "${(b)PATTERN}": yyyy MM dd HH mm ss are fields, the rest stays.
QString patternFormat(const QDateTime& t, QStringView pattern) {
    // Matching is case-sensitive, so "MM" is the month and "mm" the minute. Parts are tried at
    // each position in this order, and an unmatched character is copied as written.
    static constexpr struct {
        char16_t text[5];
        char16_t letter;
    } kParts[] = {{u"yyyy", u'Y'}, {u"MM", u'm'}, {u"dd", u'd'}, {u"HH", u'H'}, {u"mm", u'M'}, {u"ss", u'S'}};
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        bool matched = false;
        for (const auto& part : kParts) {
            const QStringView text(part.text);
            if (pattern.sliced(i).startsWith(text)) {
                out += calendarField(t, part.letter);
                i += text.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out += pattern[i++];
    }
    return out;
}

std::optional<QString> bracedValue(QStringView name, const Moments& m) {
    // A name this function does not know returns nullopt, and expand then keeps the whole
    // placeholder as written. Single letters such as {H} are fields of the calendar start.
    if (name == u"utc")
        return QString::number(m.start);
    if (name == u"utcend")
        return QString::number(m.end);
    if (name == u"lutc")
        return QString::number(m.now);
    if (name == u"duration")
        return QString::number(m.end - m.start);
    if (name == u"catchup-id")
        return m.catchupId.isEmpty() ? std::nullopt : std::optional<QString>(m.catchupId);
    if (name.size() == 1) {
        QString field = calendarField(m.startCal, name.front());
        return field.isEmpty() ? std::nullopt : std::optional<QString>(field);
    }
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QStringView head = name.first(colon);
    const QStringView tail = name.sliced(colon + 1);
    // "{duration:N}" and "{offset:N}" divide seconds by N, rounding down. Example: a 5400 s
    // programme with {duration:60} gives 90, and a start 600 s before now with {offset:60} gives
    // 10. An N that is not a whole number of at least 1 leaves the placeholder unchanged.
    if (head == u"duration" || head == u"offset") {
        const qint64 unit = wholeAtLeastOne(tail);
        if (unit == 0)
            return std::nullopt;
        return QString::number(floorDiv(head == u"duration" ? m.end - m.start : m.now - m.start, unit));
    }
    if (head == u"utc")
        return calendarFormat(m.startCal, tail);
    if (head == u"utcend")
        return calendarFormat(m.endCal, tail);
    if (head == u"lutc")
        return calendarFormat(m.nowCal, tail);
    return std::nullopt;
}

std::optional<QString> dollarValue(QStringView name, const Moments& m) {
    // The ${…} forms: plain numbers for start, end and now, and ${(b)…} and ${(e)…} patterns over
    // the start and end calendars.
    if (name == u"start")
        return QString::number(m.start);
    if (name == u"end")
        return QString::number(m.end);
    if (name == u"now" || name == u"timestamp")
        return QString::number(m.now);
    if (name.startsWith(u"(b)"))
        return patternFormat(m.startCal, name.sliced(3));
    if (name.startsWith(u"(e)"))
        return patternFormat(m.endCal, name.sliced(3));
    return std::nullopt;
}

// One pass from left to right; what is not a placeholder this program knows
// stays as written. Linear in the source, whatever braces it holds.
QString expand(QStringView source, const Moments& m) {
    QString out;
    out.reserve(source.size() + 32);
    qsizetype i = 0;
    while (i < source.size()) {
        // A '$' not followed by '{' is an ordinary character.
        const bool dollar = source[i] == u'$' && i + 1 < source.size() && source[i + 1] == u'{';
        if (!dollar && source[i] != u'{') {
            out += source[i++];
            continue;
        }
        const qsizetype open = dollar ? i + 1 : i;
        // The nearest brace after the opening one: another '{' first means
        // this one opens nothing.
        qsizetype close = open + 1;
        while (close < source.size() && source[close] != u'}' && source[close] != u'{')
            ++close;
        // An unclosed brace, or one followed by another '{' before any '}', is copied up to that
        // point, and the scan resumes there. Example: "{a{utc}" copies "{a" and then expands
        // "{utc}". close is always past i, so each character is visited a bounded number of times.
        if (close >= source.size() || source[close] == u'{') {
            out += source.sliced(i, close - i);
            i = close;
            continue;
        }
        const QStringView name = source.sliced(open + 1, close - open - 1);
        const std::optional<QString> value = dollar ? dollarValue(name, m) : bracedValue(name, m);
        if (value)
            out += *value;
        else
            out += source.sliced(i, close + 1 - i);
        i = close + 1;
    }
    return out;
}

// SCHEME://HOST/PATH/FILE?QUERY of a Flussonic live address.
CatchupAddress flussonicAddress(const QString& live, const Moments& m) {
    // The query string, if any, is cut off and added back after the rewritten file name.
    const qsizetype query = live.indexOf(u'?');
    const QStringView address = QStringView(live).first(query < 0 ? live.size() : query);
    const QStringView rest = QStringView(live).sliced(address.size());
    const qsizetype scheme = address.indexOf(u"://");
    const qsizetype slash = address.lastIndexOf(u'/');
    const qsizetype hostEnd = scheme < 0 ? -1 : address.indexOf(u'/', scheme + 3);
    // A PATH is needed between the host and the file.
    if (scheme <= 0 || hostEnd < 0 || slash <= hostEnd)
        return {{}, CatchupRefusal::NoAddressForm};
    const QStringView base = address.first(slash + 1);
    const QStringView file = address.sliced(slash + 1);
    QString tail;
    if (file == u"mpegts")
        tail = QStringLiteral("timeshift_abs-%1.ts").arg(m.start);
    else if (file == u"index.m3u8")
        tail = QStringLiteral("timeshift_rel-%1.m3u8").arg(m.now - m.start);
    else if (file == u"mono.m3u8")
        tail = QStringLiteral("mono-timeshift_rel-%1.m3u8").arg(m.now - m.start);
    else
        return {{}, CatchupRefusal::NoAddressForm};
    return {base.toString() + tail + rest.toString(), CatchupRefusal::None};
}

// SCHEME://HOST[/live]/USER/PASS/ID[.EXT] of an Xtream Codes panel.
CatchupAddress xcAddress(const QString& live, const Moments& m) {
    const qsizetype scheme = live.indexOf(u"://");
    // Addresses with a query or fragment are refused outright, because the path alone must carry
    // user, password and id.
    if (scheme <= 0 || live.contains(u'?') || live.contains(u'#'))
        return {{}, CatchupRefusal::NoAddressForm};
    const qsizetype hostEnd = live.indexOf(u'/', scheme + 3);
    if (hostEnd < 0)
        return {{}, CatchupRefusal::NoAddressForm};
    QList<QStringView> parts = QStringView(live).sliced(hostEnd + 1).split(u'/');
    // After the host, the path may be "live/USER/PASS/ID" or "USER/PASS/ID"; any other shape is
    // refused.
    if (parts.size() == 4 && parts.front() == u"live")
        parts.removeFirst();
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty())
        return {{}, CatchupRefusal::NoAddressForm};
    QStringView id = parts[2];
    const bool hls = id.endsWith(u".m3u8");
    // Only a ".m3u8" ending keeps HLS; any other extension or none gives ".ts".
    if (const qsizetype dot = id.lastIndexOf(u'.'); dot >= 0)
        id = id.first(dot);
    if (id.isEmpty())
        return {{}, CatchupRefusal::NoAddressForm};
    // Panels count whole minutes: a programme's last seconds need one more.
    const qint64 minutes = floorDiv(m.end - m.start + 59, 60);
    const QDateTime& s = m.startCal;
    // The start as YYYY-MM-DD:HH-MM, taken from the corrected calendar start and not from UTC
    // seconds.
    const QString day =
        QStringLiteral("%1-%2-%3:%4-%5")
            .arg(padded(s.date().year(), 4), padded(s.date().month(), 2), padded(s.date().day(), 2),
                 padded(s.time().hour(), 2), padded(s.time().minute(), 2));
    const QString url = QStringView(live).first(hostEnd).toString() + QStringLiteral("/timeshift/") +
                        parts[0].toString() + u'/' + parts[1].toString() + u'/' + QString::number(minutes) +
                        u'/' + day + u'/' + id.toString() +
                        (hls ? QStringLiteral(".m3u8") : QStringLiteral(".ts"));
    return {url, CatchupRefusal::None};
}

QString shiftAddress(const QString& live, const Moments& m) {
    return live + (live.contains(u'?') ? u'&' : u'?') +
           QStringLiteral("utc=%1&lutc=%2").arg(m.start).arg(m.now);
}

} // namespace

CatchupMode catchupModeFromName(QStringView name) {
    // Case and surrounding space are ignored; four spellings map to Flussonic, and anything
    // unknown is None.
    const QString lower = name.trimmed().toString().toLower();
    if (lower == u"default")
        return CatchupMode::Default;
    if (lower == u"append")
        return CatchupMode::Append;
    if (lower == u"shift")
        return CatchupMode::Shift;
    if (lower == u"flussonic" || lower == u"fs" || lower == u"flussonic-ts" || lower == u"flussonic-hls")
        return CatchupMode::Flussonic;
    if (lower == u"xc")
        return CatchupMode::Xc;
    if (lower == u"vod")
        return CatchupMode::Vod;
    return CatchupMode::None;
}

QString catchupModeName(CatchupMode mode) {
    // None has no name and gives an empty string.
    switch (mode) {
    case CatchupMode::None:
        break;
    case CatchupMode::Default:
        return QStringLiteral("default");
    case CatchupMode::Append:
        return QStringLiteral("append");
    case CatchupMode::Shift:
        return QStringLiteral("shift");
    case CatchupMode::Flussonic:
        return QStringLiteral("flussonic");
    case CatchupMode::Xc:
        return QStringLiteral("xc");
    case CatchupMode::Vod:
        return QStringLiteral("vod");
    }
    return {};
}

CatchupInfo catchupOf(const ChannelEntry& entry) {
    // A missing or unknown mode gives a default CatchupInfo. A missing or invalid day count falls
    // back to kDefaultCatchupDays, and an unreadable correction is 0.
    if (!entry.hasOtherFields())
        return {};
    const FieldKeys& keys = fieldKeys();
    const QString name = entry.value(keys.mode);
    if (name.isEmpty())
        return {};
    CatchupInfo info;
    info.mode = catchupModeFromName(name);
    if (info.mode == CatchupMode::None)
        return {};
    info.source = entry.value(keys.source);
    const qint64 days = wholeAtLeastOne(entry.value(keys.days));
    info.days = days > 0 ? int(days) : kDefaultCatchupDays;
    info.correctionHours = plainHours(entry.value(keys.correction));
    info.zone = entry.value(keys.zone);
    return info;
}

CatchupAddress catchupAddress(const ChannelEntry& entry, const QDateTime& start, const QDateTime& end,
                              const QDateTime& now, const QString& catchupId) {
    const CatchupInfo info = catchupOf(entry);
    if (!info.isValid() || !start.isValid() || !end.isValid() || !now.isValid())
        return {{}, CatchupRefusal::NoArchive};
    Moments m;
    m.start = start.toSecsSinceEpoch();
    m.end = end.toSecsSinceEpoch();
    m.now = now.toSecsSinceEpoch();
    // A programme starting exactly now counts as not yet aired. Example: with 7 days, a start more
    // than 604,800 s before now is too old.
    if (m.start >= m.now)
        return {{}, CatchupRefusal::NotYetAired};
    if (m.start < m.now - qint64(info.days) * 24 * 3600)
        return {{}, CatchupRefusal::TooOld};

    // An empty or unknown zone name falls back to UTC. The correction moves only the calendar
    // fields: 1.5 hours rounds to 5400 s, while m.start, m.end and m.now stay unchanged.
    const QTimeZone zone = info.zone.isEmpty() ? QTimeZone() : QTimeZone(info.zone.toUtf8());
    const qint64 correction = qint64(std::llround(info.correctionHours * 3600));
    auto calendar = [&](const QDateTime& t) {
        return (zone.isValid() ? t.toTimeZone(zone) : t.toUTC()).addSecs(correction);
    };
    m.startCal = calendar(start);
    m.endCal = calendar(end);
    m.nowCal = calendar(now);
    m.catchupId = catchupId;

    const QString live = entry.url();
    // The length limit applies only to the modes that expand the source; Default without a source
    // behaves like Shift.
    const bool usesSource = info.mode == CatchupMode::Append || info.mode == CatchupMode::Vod ||
                            (info.mode == CatchupMode::Default && !info.source.isEmpty());
    if (usesSource && info.source.size() > kMaxSource)
        return {{}, CatchupRefusal::NoAddressForm};
    CatchupAddress built;
    switch (info.mode) {
    case CatchupMode::None:
        return {{}, CatchupRefusal::NoArchive};
    case CatchupMode::Default:
        built.url = info.source.isEmpty() ? shiftAddress(live, m) : expand(info.source, m);
        break;
    case CatchupMode::Append:
        if (info.source.isEmpty())
            return {{}, CatchupRefusal::NoAddressForm};
        built.url = live + expand(info.source, m);
        break;
    case CatchupMode::Shift:
        built.url = shiftAddress(live, m);
        break;
    case CatchupMode::Flussonic:
        built = flussonicAddress(live, m);
        break;
    case CatchupMode::Xc:
        built = xcAddress(live, m);
        break;
    case CatchupMode::Vod:
        // The programme id is checked before the source, so a VOD entry without an id is refused
        // for that reason first.
        if (catchupId.isEmpty())
            return {{}, CatchupRefusal::NoProgrammeId};
        if (info.source.isEmpty())
            return {{}, CatchupRefusal::NoAddressForm};
        built.url = expand(info.source, m);
        break;
    }
    // The Flussonic and Xtream Codes builders return their own refusals, which pass through
    // unchanged.
    if (built.refusal != CatchupRefusal::None)
        return built;
    // A source may name anything; what it builds is a stream like any other.
    if (streamAddressProblem(built.url, AddressOrigin::Remote))
        return {{}, CatchupRefusal::AddressRefused};
    return built;
}

QString catchupRefusalKey(CatchupRefusal refusal) {
    // None has no key and gives an empty string.
    switch (refusal) {
    case CatchupRefusal::None:
        break;
    case CatchupRefusal::NoArchive:
        return QStringLiteral("catchup_no_archive");
    case CatchupRefusal::NotYetAired:
        return QStringLiteral("catchup_not_aired");
    case CatchupRefusal::TooOld:
        return QStringLiteral("catchup_too_old");
    case CatchupRefusal::NoAddressForm:
        return QStringLiteral("catchup_no_address");
    case CatchupRefusal::NoProgrammeId:
        return QStringLiteral("catchup_no_programme_id");
    case CatchupRefusal::AddressRefused:
        return QStringLiteral("catchup_address_refused");
    }
    return {};
}

bool CatchupAttributes::any() const {
    return !catchup.isEmpty() || !catchupType.isEmpty() || !source.isEmpty() || !days.isEmpty() ||
           !correction.isEmpty() || !timeshift.isEmpty() || !tvgRec.isEmpty();
}

QList<std::pair<QString, QString>> catchupFields(const CatchupAttributes& own,
                                                 const CatchupAttributes& header) {
    // Each value is the entry's own when it is non-empty, and the header's otherwise.
    auto pick = [](QByteArrayView mine, QByteArrayView general) { return mine.isEmpty() ? general : mine; };
    // "catchup" and its other spelling are one attribute: the entry's either
    // way wins over the header's.
    const QByteArrayView ownMode = pick(own.catchup, own.catchupType);
    const QByteArrayView modeText = pick(ownMode, pick(header.catchup, header.catchupType));
    const QByteArrayView timeshift = pick(own.timeshift, header.timeshift);
    const QByteArrayView tvgRec = pick(own.tvgRec, header.tvgRec);
    // With no mode text, a timeshift or tvg-rec value alone still enables Shift mode. A mode name
    // that catchupModeFromName does not know yields no fields at all.
    CatchupMode mode = CatchupMode::None;
    if (!modeText.isEmpty())
        mode = catchupModeFromName(QString::fromUtf8(modeText));
    else if (!timeshift.isEmpty() || !tvgRec.isEmpty())
        mode = CatchupMode::Shift;
    if (mode == CatchupMode::None)
        return {};

    qint64 days = 0;
    // The first candidate that is a whole number of at least 1 wins, in this order. Example: own
    // days "abc" and header days "3" give 3.
    for (QByteArrayView candidate :
         {own.days, header.days, own.timeshift, header.timeshift, own.tvgRec, header.tvgRec}) {
        days = wholeAtLeastOne(QString::fromUtf8(candidate));
        if (days > 0)
            break;
    }
    // Sorted by name, as the entry's other fields are.
    QList<std::pair<QString, QString>> fields;
    fields.append({QString::fromLatin1(kCatchupField), catchupModeName(mode)});
    const QByteArrayView correction = pick(own.correction, header.correction);
    // The correction is kept only when it reads as non-zero hours, and it is stored as the
    // original text.
    if (plainHours(QString::fromUtf8(correction)) != 0)
        fields.append({QString::fromLatin1(kCatchupCorrectionField), QString::fromUtf8(correction)});
    fields.append(
        {QString::fromLatin1(kCatchupDaysField), QString::number(days > 0 ? days : kDefaultCatchupDays)});
    const QByteArrayView source = pick(own.source, header.source);
    // An empty source is left out; catchupAddress then refuses Append and VOD, and builds a shift
    // address for Default.
    if (!source.isEmpty())
        fields.append({QString::fromLatin1(kCatchupSourceField), QString::fromUtf8(source)});
    return fields;
}

} // namespace korvala
