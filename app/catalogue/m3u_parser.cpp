#include "catalogue/m3u_parser.h"

#include "catalogue/catchup.h"
#include "catalogue/channel_numbers.h"
#include "catalogue/ecma_pattern.h"
#include "catalogue/header_options.h"
#include "catalogue/text_clean.h"
#include "catalogue/utf8_text.h"
#include "platform/charset.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvala {

namespace {

// Compiled at once rather than at the first match, so that worker threads only
// ever read the pattern.
QRegularExpression compiledPattern(const QString& pattern, QRegularExpression::PatternOptions options = {}) {
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

} // namespace

const QRegularExpression& _reEpgUrl() {
    static const QRegularExpression re =
        compiledPattern(QStringLiteral(R"re((?:url-tvg|x-tvg-url)="([^"]*)")re"));
    return re;
}

const QRegularExpression& _reVodExt() {
    static const QRegularExpression re = compiledPattern(
        QStringLiteral(R"re(\.(mkv|mp4|avi|mov|m4v)($|\?))re"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& _reCatVod() {
    static const QRegularExpression re = compiledPattern(
        QStringLiteral("(film|movie|dizi|series|vod|sinema|cinema|belgesel|boxset|yesilcam)"));
    return re;
}

const QRegularExpression& _reCatMovie() {
    static const QRegularExpression re = compiledPattern(QStringLiteral("(film|movie|sinema|cinema)"));
    return re;
}

const QRegularExpression& _reCatSeries() {
    static const QRegularExpression re = compiledPattern(QStringLiteral("(dizi|series|anime)"));
    return re;
}

const QRegularExpression& _reEpisodePattern() {
    // Shared with the series grouping, which runs on several workers: each
    // thread compiles its own copy. Its `\s` covers non-breaking spaces, as
    // the rule was written to.
    thread_local const QRegularExpression re = ecmaRegExp(
        uR"re((?:\s*-\s*)?(S\d+\s*E\d+|Sezon\s*\d+.*?Bölüm\s*\d+|\d+\.\s*Bölüm|\d+x\d+|Bölüm\s*\d+))re",
        true);
    return re;
}

namespace {

// Category words that name live channels broadcasting series or films.
bool isLiveOnlyCategory(const QString& folded) {
    return folded == u"tr-dizi" || folded == u"tr dizi" || folded == u"tr-sinema" || folded == u"tr sinema";
}

} // namespace

QString _determineType(const QString& typeTitle, const QString& foldedCategory, bool hasVodExtension,
                       bool hasVodCategory) {
    if (!hasVodExtension && isLiveOnlyCategory(foldedCategory))
        return typeLive();
    if (!hasVodExtension && !hasVodCategory)
        return typeLive();
    if (_reCatSeries().match(foldedCategory).hasMatch())
        return typeSeries();
    if (_reCatMovie().match(foldedCategory).hasMatch())
        return typeMovie();
    if (_reEpisodePattern().match(typeTitle).hasMatch())
        return typeSeries();
    return typeMovie();
}

namespace {

using utf8::cleanLine;

constexpr QByteArrayView kExtinf = "#EXTINF";
constexpr QByteArrayView kExtm3u = "#EXTM3U";
constexpr QByteArrayView kUnknownTitle = "Bilinmeyen İçerik";
constexpr QByteArrayView kAddressPrefixes[] = {"http://", "https://", "rtsp://", "rtmp://",
                                               "mms://",  "mmsh://",  "udp://",  "rtp://"};
constexpr int kHeaderLines = 10;
constexpr int kAddressWindow = 4;

// What the type rules need from a category, worked out once per distinct
// category: a playlist of half a million items has a few hundred of them.
struct CategoryInfo {
    QString text; // shared by every entry of the category
    bool liveOnly = false;
    bool vodCategory = false;
    bool seriesCategory = false;
    bool movieCategory = false;
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct Line {
    QByteArrayView text; // without the line feed
    qsizetype next = 0;  // offset of the following line
    bool complete = false;
};

bool startsWithAsciiNoCase(QByteArrayView s, QByteArrayView prefix) {
    if (s.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool isAccepted(QByteArrayView address) {
    // Only ASCII letters can lower-case to the letters of these prefixes, so a
    // byte comparison gives the same answer as lower-casing the text.
    for (QByteArrayView prefix : kAddressPrefixes) {
        if (startsWithAsciiNoCase(address, prefix))
            return true;
    }
    return false;
}

// _reVodExt on the lower-cased address, for an ASCII address: the extension is
// compared without regard to case instead.
bool asciiVodExtension(QByteArrayView address) {
    static constexpr QByteArrayView kExt[] = {"mkv", "mp4", "avi", "mov", "m4v"};
    for (qsizetype i = address.indexOf('.'); i >= 0; i = address.indexOf('.', i + 1)) {
        if (address.size() - i < 4)
            return false;
        const QByteArrayView ext = address.sliced(i + 1, 3);
        bool known = false;
        for (QByteArrayView e : kExt)
            known = known || startsWithAsciiNoCase(ext, e);
        if (known && (i + 4 == address.size() || address[i + 4] == '?'))
            return true;
    }
    return false;
}

bool hasVodExtension(QByteArrayView address) {
    for (char c : address) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return _reVodExt().match(QString::fromUtf8(address).toLower()).hasMatch();
    }
    return asciiVodExtension(address);
}

bool mayHoldEpisode(QByteArrayView title) {
    // Every alternative of the episode pattern needs an ASCII digit.
    for (char c : title) {
        if (c >= '0' && c <= '9')
            return true;
    }
    return false;
}

// The attributes read from an #EXTINF line.
enum Attribute {
    GroupTitle,
    TvgName,
    TvgId,
    TvgLogo,
    TvgShift,
    TvgChno,
    Catchup,
    CatchupType,
    CatchupSource,
    CatchupDays,
    CatchupCorrection,
    Timeshift,
    TvgRec,
    kAttributeCount
};
constexpr QByteArrayView kAttributeKeys[kAttributeCount] = {
    "group-title",        "tvg-name",  "tvg-id",       "tvg-logo",       "tvg-shift",
    "tvg-chno",           "catchup",   "catchup-type", "catchup-source", "catchup-days",
    "catchup-correction", "timeshift", "tvg-rec"};

// The archive attributes among those read; an attribute found empty is one not given.
CatchupAttributes catchupAttributes(const QByteArrayView (&value)[kAttributeCount],
                                    const bool (&found)[kAttributeCount]) {
    auto given = [&](Attribute a) { return found[a] ? value[a] : QByteArrayView(); };
    return {given(Catchup),           given(CatchupType), given(CatchupSource), given(CatchupDays),
            given(CatchupCorrection), given(Timeshift),   given(TvgRec)};
}

// attr(line, key, default) for all keys in one pass: the text between the
// quotes after the first key=" of each key, trimmed; `found` is false for a key
// that has no such text (no key=" or no closing quote). The first key=" of a key
// is the first =" preceded by that key, so one walk over the =" positions finds
// them all.
void attributes(QByteArrayView line, QByteArrayView (&value)[kAttributeCount],
                bool (&found)[kAttributeCount]) {
    bool seen[kAttributeCount] = {};
    int left = kAttributeCount;
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin;
    while (left > 0 && p < end) {
        const auto* eq = static_cast<const char*>(std::memchr(p, '=', size_t(end - p)));
        if (!eq || eq + 1 >= end)
            break;
        p = eq + 1;
        if (*p != '"')
            continue;
        const QByteArrayView before(begin, eq - begin);
        // The last letter of the name rules out most keys without a comparison.
        const char last = before.isEmpty() ? '\0' : before.back();
        for (int k = 0; k < kAttributeCount; ++k) {
            if (seen[k] || kAttributeKeys[k].back() != last || !before.endsWith(kAttributeKeys[k]))
                continue;
            seen[k] = true;
            --left;
            const qsizetype open = (p - begin) + 1;
            const qsizetype close = line.indexOf('"', open);
            found[k] = close >= 0;
            if (found[k])
                value[k] = utf8::trimmed(line.sliced(open, close - open));
        }
    }
}

} // namespace

struct M3uParser::Impl {
    QByteArray pending; // bytes not yet consumed: the start of an unfinished item
    bool headerDone = false;
    Catalogue result;
    M3uParseStats stats;
    std::unordered_map<std::string, CategoryInfo, StringHash, std::equal_to<>> categories;
    const CategoryInfo* lastCategory = nullptr;
    std::string lastCategoryKey;
    QByteArray lineScratch, addressScratch, logoScratch;
    HeaderOptions headers; // of the item being added
    EntryArena arena;
    PlaylistBytes seen;                       // of the lines finished with
    std::optional<Utf8Transcoder> transcoder; // bytes that are not UTF-8
    QByteArray transcoded;
    // The header's archive attributes, defaults for every item: the texts and
    // views of them.
    QByteArray headerCatchupText[7];
    CatchupAttributes headerCatchup;
    // The archive fields of the item before and the attributes they were made
    // of: a list that gives every item the same archive makes them once.
    QByteArray lastCatchupText[7];
    bool lastCatchupValid = false;
    QList<std::pair<QString, QString>> lastCatchupFields;
    // The other fields of the item before, before and after the archive's
    // were added.
    QList<std::pair<QString, QString>> lastMergedInput, lastMerged;

    static Line lineAt(QByteArrayView text, qsizetype pos, bool atEnd) {
        const char* begin = text.data() + pos;
        const auto* nl = static_cast<const char*>(std::memchr(begin, '\n', size_t(text.size() - pos)));
        if (nl)
            return {QByteArrayView(begin, nl - begin), (nl - text.data()) + 1, true};
        return {QByteArrayView(begin, text.size() - pos), text.size(), atEnd};
    }

    const CategoryInfo& categoryInfo(QByteArrayView bytes) {
        const std::string_view key(bytes.data(), size_t(bytes.size()));
        if (lastCategory && key == lastCategoryKey)
            return *lastCategory;
        auto it = categories.find(key);
        if (it == categories.end()) {
            CategoryInfo info;
            info.text = QString::fromUtf8(bytes);
            const QString folded = _normalizeTurkish(info.text);
            info.liveOnly = isLiveOnlyCategory(folded);
            info.vodCategory = _reCatVod().match(folded).hasMatch();
            info.seriesCategory = _reCatSeries().match(folded).hasMatch();
            info.movieCategory = _reCatMovie().match(folded).hasMatch();
            it = categories.emplace(std::string(key), std::move(info)).first;
        }
        lastCategoryKey.assign(key);
        lastCategory = &it->second;
        return *lastCategory;
    }

    QString typeOf(const CategoryInfo& cat, QByteArrayView address, QByteArrayView typeTitle) {
        const bool vodExtension = hasVodExtension(address);
        // The rules of _determineType, with the category tests already done.
        if (!vodExtension && (cat.liveOnly || !cat.vodCategory))
            return typeLive();
        if (cat.seriesCategory)
            return typeSeries();
        if (cat.movieCategory)
            return typeMovie();
        if (mayHoldEpisode(typeTitle) && _reEpisodePattern().match(QString::fromUtf8(typeTitle)).hasMatch())
            return typeSeries();
        return typeMovie();
    }

    void addEntry(QByteArrayView line, QByteArrayView address, QList<std::pair<QString, QString>> others) {
        QByteArrayView value[kAttributeCount];
        bool found[kAttributeCount] = {};
        attributes(line, value, found);
        // An empty or blank group-title (common in public lists) reads as a
        // missing one: an entry of no category would show nowhere.
        const bool grouped = found[GroupTitle] && !utf8::trimmed(value[GroupTitle]).isEmpty();
        const CategoryInfo& cat = categoryInfo(grouped ? value[GroupTitle] : QByteArrayView("Genel"));
        const QByteArrayView tvgName = value[TvgName];
        const QByteArrayView tvgId = value[TvgId];
        QByteArrayView logo = value[TvgLogo];
        if (logo.contains(' ')) {
            logoScratch = logo.toByteArray().replace(" ", "%20");
            logo = logoScratch;
        }
        const qsizetype comma = line.lastIndexOf(',');
        // The line is clean already, so cleaning the title only trims it.
        const QByteArrayView title =
            (comma < 0 || comma == line.size() - 1) ? kUnknownTitle : utf8::trimmed(line.sliced(comma + 1));
        if (found[TvgShift] && !value[TvgShift].isEmpty()) {
            // The entry's own guide correction, kept in name order with the others.
            const std::pair<QString, QString> shift{QStringLiteral("tvgShift"),
                                                    QString::fromUtf8(value[TvgShift])};
            const auto at = std::lower_bound(others.begin(), others.end(), shift,
                                             [](const auto& a, const auto& b) { return a.first < b.first; });
            others.insert(at, shift);
        }
        // The list's channel number is kept as an extra field, in the
        // name order the other extra fields keep; only lists that number
        // their channels pay for it.
        if (found[TvgChno] && !value[TvgChno].isEmpty()) {
            const QString key = QString::fromLatin1(kTvgChnoField);
            auto at = std::lower_bound(
                others.begin(), others.end(), key,
                [](const std::pair<QString, QString>& o, const QString& k) { return o.first < k; });
            if (at == others.end() || at->first != key)
                others.insert(at, {key, QString::fromUtf8(value[TvgChno])});
        }
        const CatchupAttributes catchup = catchupAttributes(value, found);
        if (catchup.any() || headerCatchup.any())
            addCatchupFields(catchup, others);
        const bool longerGuideName =
            tvgName.size() > 0 && tvgName != title && utf8::utf16Length(title) < utf8::utf16Length(tvgName);
        const QByteArrayView typeTitle = longerGuideName ? tvgName : title;
        result.channels.append(ChannelEntry::fromUtf8({title, tvgName, tvgId, address, logo, cat.text,
                                                       typeOf(cat, address, typeTitle), std::move(others)},
                                                      &arena));
    }

    void addCatchupFields(const CatchupAttributes& own, QList<std::pair<QString, QString>>& others) {
        const QByteArrayView parts[] = {own.catchup,    own.catchupType, own.source, own.days,
                                        own.correction, own.timeshift,   own.tvgRec};
        bool same = lastCatchupValid;
        for (int i = 0; i < 7 && same; ++i)
            same = parts[i] == QByteArrayView(lastCatchupText[i]);
        if (!same) {
            for (int i = 0; i < 7; ++i)
                lastCatchupText[i] = parts[i].toByteArray();
            lastCatchupFields = catchupFields(own, headerCatchup);
            lastCatchupValid = true;
            lastMergedInput = {};
        }
        if (lastCatchupFields.isEmpty())
            return;
        // The usual entry has no other fields, or the same as the item before:
        // it takes a shared list then instead of a copy of its own.
        if (others.isEmpty()) {
            others = lastCatchupFields;
            return;
        }
        if (same && others.constData() == lastMergedInput.constData()) {
            others = lastMerged;
            return;
        }
        lastMergedInput = others;
        for (const auto& field : lastCatchupFields) {
            const auto at = std::lower_bound(others.begin(), others.end(), field,
                                             [](const auto& a, const auto& b) { return a.first < b.first; });
            others.insert(at, field);
        }
        lastMerged = others;
    }

    void keepHeaderCatchup(QByteArrayView line) {
        QByteArrayView value[kAttributeCount];
        bool found[kAttributeCount] = {};
        attributes(line, value, found);
        const CatchupAttributes given = catchupAttributes(value, found);
        QByteArrayView* views[] = {
            &headerCatchup.catchup,    &headerCatchup.catchupType, &headerCatchup.source, &headerCatchup.days,
            &headerCatchup.correction, &headerCatchup.timeshift,   &headerCatchup.tvgRec};
        const QByteArrayView texts[] = {given.catchup,    given.catchupType, given.source, given.days,
                                        given.correction, given.timeshift,   given.tvgRec};
        for (int i = 0; i < 7; ++i) {
            headerCatchupText[i] = texts[i].toByteArray();
            *views[i] = headerCatchupText[i];
        }
    }

    // Header: the first #EXTM3U line among the first ten decides the guide address.
    // Returns false while those lines have not all arrived.
    bool scanHeader(QByteArrayView text, bool atEnd) {
        seen.utf8Mark = text.startsWith("\xEF\xBB\xBF");
        qsizetype pos = 0;
        for (int i = 0; i < kHeaderLines; ++i) {
            if (pos >= text.size())
                return atEnd;
            const Line line = lineAt(text, pos, atEnd);
            if (!line.complete)
                return false;
            const QByteArrayView clean = cleanLine(line.text, lineScratch);
            if (clean.startsWith(kExtm3u)) {
                const QString header = QString::fromUtf8(clean);
                const QRegularExpressionMatch m = _reEpgUrl().match(header);
                if (m.hasMatch())
                    result.epgUrl = m.captured(1).trimmed();
                static const QRegularExpression shift =
                    compiledPattern(QStringLiteral(R"re(tvg-shift="([^"]*)")re"));
                const QRegularExpressionMatch s = shift.match(header);
                if (s.hasMatch())
                    result.epgShift = s.captured(1).trimmed();
                keepHeaderCatchup(clean);
                return true;
            }
            pos = line.next;
        }
        return true;
    }

    // Items. Returns how many bytes are finished with; the rest waits for more
    // text unless atEnd.
    qsizetype scan(QByteArrayView text, bool atEnd) {
        if (!headerDone) {
            if (!scanHeader(text, atEnd))
                return 0;
            headerDone = true;
        }
        qsizetype pos = 0;
        while (pos < text.size()) {
            const Line line = lineAt(text, pos, atEnd);
            if (!line.complete)
                return pos;
            // Lines are looked at again when an item waits for more text, so
            // their census counts only once they are finished with.
            utf8::Utf8Census lineSeen, windowSeen;
            const QByteArrayView clean = cleanLine(line.text, lineScratch, &lineSeen);
            if (!clean.startsWith(kExtinf)) {
                seen.census += lineSeen;
                pos = line.next;
                continue;
            }
            // The address is the first line of the next four that is neither
            // empty nor a # line. Another #EXTINF ends the search: the address
            // after it belongs to that item, not to this one.
            qsizetype look = line.next;
            QByteArrayView address;
            bool found = false, nextItem = false;
            // Option lines are read once the item is complete, so that an
            // item looked at again (more text to come) is read only once.
            QByteArrayView options[kAddressWindow];
            int optionCount = 0;
            for (int k = 0; k < kAddressWindow && look < text.size(); ++k) {
                const Line next = lineAt(text, look, atEnd);
                if (!next.complete)
                    return pos;
                look = next.next;
                address = cleanLine(next.text, addressScratch, &windowSeen);
                if (address.startsWith(kExtinf)) {
                    nextItem = true;
                    break;
                }
                if (!address.isEmpty() && address.front() != '#') {
                    found = true;
                    break;
                }
                if (HeaderOptions::isHeaderOptionLine(address))
                    options[optionCount++] = next.text;
            }
            if (!found && !nextItem && !atEnd && look >= text.size())
                return pos; // the window runs past the text received so far
            ++stats.extinfLines;
            seen.census += lineSeen;
            if (!found) {
                ++stats.withoutAddress;
                pos = line.next;
                continue;
            }
            seen.census += windowSeen;
            // Players read "ADDRESS|Name=value&..." as the address and the
            // headers of its requests.
            const qsizetype bar = address.indexOf('|');
            const QByteArrayView target = bar < 0 ? address : utf8::trimmed(address.first(bar));
            if (target.isEmpty()) {
                ++stats.withoutAddress;
            } else if (isAccepted(target)) {
                addEntry(
                    clean, target,
                    headers.read(options, optionCount, bar < 0 ? QByteArrayView() : address.sliced(bar + 1)));
            } else {
                ++stats.unsupportedScheme;
            }
            pos = look;
        }
        return pos;
    }
};

M3uParser::M3uParser() : d(std::make_unique<Impl>()) {}

M3uParser::M3uParser(QByteArrayView charset) : d(std::make_unique<Impl>()) {
    if (!charset.isEmpty() && !isUtf8Name(charset)) {
        d->transcoder.emplace(charset);
        if (!d->transcoder->isValid())
            d->transcoder.reset();
    }
}

M3uParser::~M3uParser() = default;

void M3uParser::feed(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    if (d->transcoder) {
        d->transcoded.clear();
        d->transcoder->appendUtf8(bytes, d->transcoded);
        bytes = d->transcoded;
    }
    if (d->pending.isEmpty()) {
        const qsizetype used = d->scan(bytes, false);
        d->pending = bytes.sliced(used).toByteArray();
        return;
    }
    // Nothing can be decided before another line is complete.
    const bool newLine = bytes.contains('\n');
    d->pending.append(bytes);
    if (newLine)
        d->pending.remove(0, d->scan(d->pending, false));
}

qsizetype M3uParser::consume(QByteArrayView text, bool atEnd) {
    if (d->transcoder) {
        // The transcoded text lives here, so every byte is used at once.
        feed(text);
        return text.size();
    }
    return atEnd ? (d->scan(text, true), text.size()) : d->scan(text, false);
}

Catalogue M3uParser::finish(QByteArrayView lastBytes) {
    if (d->transcoder) {
        d->transcoded.clear();
        d->transcoder->appendUtf8(lastBytes, d->transcoded);
        lastBytes = d->transcoded;
    }
    if (d->pending.isEmpty()) {
        d->scan(lastBytes, true);
    } else {
        d->pending.append(lastBytes);
        d->scan(d->pending, true);
    }
    d->pending.clear();
    d->categories.clear();
    d->lastCategory = nullptr;
    return std::move(d->result);
}

const M3uParseStats& M3uParser::stats() const {
    return d->stats;
}

const PlaylistBytes& M3uParser::bytes() const {
    return d->seen;
}

Catalogue _parseM3U(const QByteArray& bytes) {
    M3uParser parser;
    return parser.finish(bytes);
}

Catalogue _parseM3U(const QString& text) {
    return _parseM3U(text.toUtf8());
}

} // namespace korvala
