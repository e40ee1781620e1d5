#include "guide/xmltv_parser.h"

#include "guide/gzip_reader.h"
#include "guide/utf8_sanitizer.h"
#include "platform/charset.h"
#include "platform/log.h"

#include <QIODevice>

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace korvala {

namespace {

constexpr size_t kChunk = 64 * 1024;
// Bounds on what one document may cost, whatever its bytes: the text after
// inflating (a small gzip file can inflate a thousandfold), and the text read
// without a single element or captured text in it (one comment, attribute or
// name that long is no guide, and expat would hold all of it). Past either
// the document reads as broken.
constexpr quint64 kMaxText = quint64(1) << 30;
constexpr size_t kMaxSilentText = 64 * 1024 * 1024;
// Programmes nested in programmes (legal XML, never seen in a guide) are
// visited this deep, and a title or description keeps at most this much
// text: text inside nested titles counts for every title around it, so both
// bound the memory the open programmes hold.
constexpr size_t kMaxOpenProgrammes = 8;
constexpr size_t kMaxProgrammeText = 16 * 1024 * 1024;

// Appends at most up to the limit, never cutting a UTF-8 character.
void appendLimited(std::string& text, const char* s, size_t n) {
    if (text.size() + n > kMaxProgrammeText) {
        n = kMaxProgrammeText - text.size();
        while (n > 0 && (uchar(s[n]) & 0xC0) == 0x80)
            --n;
    }
    text.append(s, n);
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::optional<int> digits(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Days from 1970-01-01 to y-m-d of the proleptic Gregorian calendar (m in 1..12).
qint64 daysFromCivil(qint64 y, int m, int d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// A programme without stop is kept with this end until its channel's next
// start is known.
constexpr qint64 kOpenEnd = std::numeric_limits<qint64>::min();

struct Channel {
    QByteArray id;
    QList<XmlTvProgramme> programmes;
    qint64 shiftMs = 0;
    bool hasOpenEnds = false;
    // Starts of the programmes not kept: one of them may end a kept
    // programme that has no stop.
    std::vector<qint64> otherStarts;
};

// Without the ASCII white space at either end.
std::string_view trimmedText(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isAsciiSpace(text[b]))
        ++b;
    while (e > b && isAsciiSpace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// State of one open <programme> element. Nested programmes are legal XML, so
// they get a stack like every other element.
struct OpenProgramme {
    int depth = 0;
    bool keep = false;
    int channel = -1;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool titleSeen = false;
    bool descSeen = false;
    enum class Capture { None, Title, Desc };
    int captureDepth = -1; // depth of the title or desc element being read
    Capture capture = Capture::None;
    std::string title;
    std::string desc;
    std::string catchupId;
};

class Collector {
public:
    Collector(qint64 windowStart, qint64 windowEnd, const XmlTvShift& shift)
        : m_windowStart(windowStart), m_windowEnd(windowEnd), m_shift(shift) {}
    ~Collector() {
        if (m_parser)
            XML_ParserFree(m_parser);
    }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    // Starts the XML reader: as UTF-8 whatever the document declares, or in
    // the encoding its declaration or byte-order mark names (UTF-8 when
    // none). Expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself; other
    // single-byte sets come from the system's converters.
    void begin(bool declared) {
        m_parser = XML_ParserCreate(declared ? nullptr : "UTF-8");
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &Collector::onStart, &Collector::onEnd);
        if (declared)
            XML_SetUnknownEncodingHandler(m_parser, &Collector::onUnknownEncoding, this);
    }

    bool begun() const { return m_parser != nullptr; }

    // The declared encoding that no converter knows (empty when none was).
    const QByteArray& unknownEncoding() const { return m_unknownEncoding; }

    void feed(const char* data, size_t n) {
        if (!m_parser)
            begin(false);
        if (m_failed || n == 0)
            return;
        m_textBytes += n;
        if (m_textBytes > kMaxText) {
            m_failed = m_tooLarge = true;
            return;
        }
        if (m_pending.empty() && n >= m_threshold) {
            parse(data, n);
            return;
        }
        m_pending.append(data, n);
        // Parsed early when it would carry a silent stretch past its limit,
        // so the limit holds to the byte rather than to the next threshold.
        if (m_pending.size() >= m_threshold || m_silentBytes + m_pending.size() > kMaxSilentText) {
            parse(m_pending.data(), m_pending.size());
            m_pending.clear();
            if (m_pending.capacity() > 4 * kChunk)
                std::string().swap(m_pending);
        }
    }

    bool finish() {
        if (!m_parser)
            begin(false);
        if (!m_failed &&
            XML_Parse(m_parser, m_pending.data(), int(m_pending.size()), XML_TRUE) == XML_STATUS_ERROR)
            m_failed = true;
        m_pending.clear();
        return !m_failed;
    }

    bool failed() const { return m_failed; }
    bool tooLarge() const { return m_tooLarge; }

    XmlTvGuide takeGuide() {
        QHash<QString, QList<XmlTvProgramme>> channels;
        channels.reserve(qsizetype(m_channels.size()));
        for (Channel& c : m_channels) {
            if (c.programmes.isEmpty())
                continue;
            auto& list = c.programmes;
            auto byStart = [](const XmlTvProgramme& a, const XmlTvProgramme& b) {
                return a.startMs < b.startMs;
            };
            if (!std::is_sorted(list.begin(), list.end(), byStart))
                std::stable_sort(list.begin(), list.end(), byStart);
            if (c.hasOpenEnds)
                closeOpenEnds(c);
            if (!list.isEmpty())
                channels.insert(QString::fromUtf8(c.id), std::move(list));
        }
        m_channels.clear();
        QHash<QString, QStringList> names;
        for (const auto& [id, name] : m_displayNames) {
            QString key = QString::fromUtf8(id.data(), qsizetype(id.size()));
            if (channels.contains(key))
                names[key].append(QString::fromUtf8(name.data(), qsizetype(name.size())).trimmed());
        }
        m_displayNames.clear();
        XmlTvGuide guide(std::move(m_text), std::move(channels), std::move(names));
        if (m_outside > 0)
            guide.setEmptyReason(XmlTvEmptyReason::OutsideWindow);
        else if (m_unended > 0)
            guide.setEmptyReason(XmlTvEmptyReason::NoStopTimes);
        return guide;
    }

private:
    // A programme without stop ends at the next later start of its channel,
    // kept or not; without one it is dropped. The window applies then.
    void closeOpenEnds(Channel& c) {
        std::sort(c.otherStarts.begin(), c.otherStarts.end());
        auto& list = c.programmes;
        qsizetype out = 0;
        for (qsizetype i = 0; i < list.size(); ++i) {
            XmlTvProgramme p = list[i];
            if (p.endMs == kOpenEnd) {
                qint64 next = std::numeric_limits<qint64>::max();
                for (qsizetype j = i + 1; j < list.size(); ++j) {
                    if (list[j].startMs > p.startMs) {
                        next = list[j].startMs;
                        break;
                    }
                }
                const auto other = std::upper_bound(c.otherStarts.begin(), c.otherStarts.end(), p.startMs);
                if (other != c.otherStarts.end())
                    next = std::min(next, *other);
                if (next == std::numeric_limits<qint64>::max()) {
                    ++m_unended;
                    continue;
                }
                if (next < m_windowStart) {
                    ++m_outside;
                    continue;
                }
                p.endMs = next;
            }
            list[out++] = p;
        }
        list.resize(out);
    }

    // Expat (before 2.6) scans an unfinished token again from its start on
    // every call, so a huge comment or attribute fed in fixed pieces costs
    // quadratic time. While a call reports nothing, the next one waits for
    // twice as much text; that keeps the total scanning linear.
    void parse(const char* data, size_t n) {
        const quint64 before = m_events;
        if (XML_Parse(m_parser, data, int(n), XML_FALSE) == XML_STATUS_ERROR)
            m_failed = true;
        if (m_events == before) {
            m_silentBytes += n;
            if (m_silentBytes > kMaxSilentText)
                m_failed = m_tooLarge = true;
            m_threshold = std::min<size_t>(m_threshold * 2, kMaxSilentText);
        } else {
            m_silentBytes = 0;
            m_threshold = kChunk;
        }
    }

    static int XMLCALL onUnknownEncoding(void* self, const XML_Char* name, XML_Encoding* info) {
        const std::optional<SingleByteCharset> set = SingleByteCharset::named(name);
        if (!set) {
            static_cast<Collector*>(self)->m_unknownEncoding = QByteArray(name);
            return XML_STATUS_ERROR;
        }
        for (int b = 0; b < 256; ++b)
            info->map[b] = set->codePoint(uchar(b));
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** atts) {
        static_cast<Collector*>(self)->start(name, atts);
    }
    static void XMLCALL onEnd(void* self, const XML_Char* name) { static_cast<Collector*>(self)->end(name); }
    static void XMLCALL onText(void* self, const XML_Char* s, int len) {
        auto* collector = static_cast<Collector*>(self);
        ++collector->m_events;
        if (collector->m_nameDepth >= 0)
            collector->m_name.append(s, size_t(len));
        for (OpenProgramme& p : collector->m_open) {
            if (p.capture == OpenProgramme::Capture::Title)
                appendLimited(p.title, s, size_t(len));
            else if (p.capture == OpenProgramme::Capture::Desc)
                appendLimited(p.desc, s, size_t(len));
        }
    }

    void start(const char* name, const char** atts) {
        ++m_events;
        ++m_depth;
        if (!m_open.empty()) {
            OpenProgramme& p = m_open.back();
            if (p.keep && m_depth == p.depth + 1) {
                if (!p.titleSeen && std::strcmp(name, "title") == 0) {
                    p.titleSeen = true;
                    beginCapture(p, OpenProgramme::Capture::Title);
                } else if (!p.descSeen && std::strcmp(name, "desc") == 0) {
                    p.descSeen = true;
                    beginCapture(p, OpenProgramme::Capture::Desc);
                }
            }
        }
        if (std::strcmp(name, "programme") == 0 && m_open.size() < kMaxOpenProgrammes)
            openProgramme(atts);
        else if (m_channelDepth < 0 && m_open.empty() && std::strcmp(name, "channel") == 0)
            openChannel(atts);
        else if (m_channelDepth >= 0 && m_depth == m_channelDepth + 1 && m_nameDepth < 0 &&
                 std::strcmp(name, "display-name") == 0)
            beginName();
    }

    // A channel's display names, for matching playlist entries that carry
    // no guide id. A guide has a few thousand channels: plain strings do.
    void openChannel(const char** atts) {
        for (const char** a = atts; a[0]; a += 2) {
            if (std::strcmp(a[0], "id") == 0 && *a[1]) {
                m_channelId = a[1];
                m_channelDepth = m_depth;
            }
        }
    }

    void beginName() {
        m_nameDepth = m_depth;
        m_name.clear();
        ++m_capturing;
        XML_SetCharacterDataHandler(m_parser, &Collector::onText);
    }

    void endName() {
        m_nameDepth = -1;
        if (m_name.size() <= kLongestName)
            m_displayNames.emplace_back(m_channelId, m_name);
        if (--m_capturing == 0)
            XML_SetCharacterDataHandler(m_parser, nullptr);
    }

    void beginCapture(OpenProgramme& p, OpenProgramme::Capture what) {
        p.captureDepth = m_depth;
        p.capture = what;
        ++m_capturing;
        XML_SetCharacterDataHandler(m_parser, &Collector::onText);
    }

    void end(const char* name) {
        ++m_events;
        for (OpenProgramme& p : m_open) {
            if (m_capturing == 0)
                break;
            if (p.captureDepth == m_depth) {
                p.captureDepth = -1;
                p.capture = OpenProgramme::Capture::None;
                if (--m_capturing == 0)
                    XML_SetCharacterDataHandler(m_parser, nullptr);
            }
        }
        if (!m_open.empty() && m_open.back().depth == m_depth && std::strcmp(name, "programme") == 0)
            closeProgramme();
        if (m_nameDepth == m_depth)
            endName();
        if (m_channelDepth == m_depth)
            m_channelDepth = -1;
        --m_depth;
    }

    void openProgramme(const char** atts) {
        const char* channel = nullptr;
        const char* start = nullptr;
        const char* stop = nullptr;
        const char* catchupId = nullptr;
        for (const char** a = atts; a[0]; a += 2) {
            if (std::strcmp(a[0], "channel") == 0)
                channel = a[1];
            else if (std::strcmp(a[0], "start") == 0)
                start = a[1];
            else if (std::strcmp(a[0], "stop") == 0)
                stop = a[1];
            else if (std::strcmp(a[0], "catchup-id") == 0)
                catchupId = a[1];
        }
        OpenProgramme p;
        p.depth = m_depth;
        if (channel && *channel && start && *start) {
            const bool open = !stop || trimmedText(stop).empty();
            const auto s = parseXmlTvTimeMs(start);
            const auto e = open ? std::optional<qint64>(kOpenEnd) : parseXmlTvTimeMs(stop);
            if (s && e) {
                const int index = channelIndex(channel);
                Channel& c = m_channels[size_t(index)];
                const qint64 startMs = *s + c.shiftMs;
                const qint64 endMs = open ? kOpenEnd : *e + c.shiftMs;
                // An open end is judged once the next start is known.
                if ((open || !(endMs < m_windowStart)) && !(startMs > m_windowEnd)) {
                    p.keep = true;
                    p.startMs = startMs;
                    p.endMs = endMs;
                    p.channel = index;
                    if (catchupId)
                        p.catchupId = trimmedText(catchupId);
                    c.hasOpenEnds = c.hasOpenEnds || open;
                } else {
                    ++m_outside;
                    c.otherStarts.push_back(startMs);
                }
            }
        }
        m_open.push_back(std::move(p));
    }

    void closeProgramme() {
        OpenProgramme& p = m_open.back();
        const std::string_view title = trimmedText(p.title);
        if (p.keep && !title.empty()) {
            XmlTvProgramme out;
            out.title = m_text->add(title);
            out.desc = m_text->add(trimmedText(p.desc));
            if (!p.catchupId.empty())
                out.catchupId = m_text->add(p.catchupId);
            out.startMs = p.startMs;
            out.endMs = p.endMs;
            m_channels[size_t(p.channel)].programmes.append(std::move(out));
        } else if (p.keep) {
            // Untitled, so not shown; its start may still end the one before.
            m_channels[size_t(p.channel)].otherStarts.push_back(p.startMs);
        }
        m_open.pop_back();
    }

    // Guides list a channel's programmes together, so the last id answers
    // almost every look-up without hashing or allocating.
    int channelIndex(const char* id) {
        if (m_lastChannel >= 0 && m_lastId == id)
            return m_lastChannel;
        const QByteArray key(id);
        auto it = m_index.constFind(key);
        int index;
        if (it != m_index.constEnd()) {
            index = *it;
        } else {
            index = int(m_channels.size());
            m_channels.push_back(
                Channel{key, {}, m_shift.byChannelMs.value(key, m_shift.defaultMs), false, {}});
            m_index.insert(key, index);
        }
        m_lastChannel = index;
        m_lastId = id;
        return index;
    }

    XML_Parser m_parser = nullptr;
    QByteArray m_unknownEncoding;
    qint64 m_windowStart;
    qint64 m_windowEnd;
    const XmlTvShift& m_shift;
    quint64 m_outside = 0; // programmes outside the window
    quint64 m_unended = 0; // programmes without stop that nothing ends
    int m_depth = 0;
    int m_capturing = 0;
    bool m_failed = false;
    bool m_tooLarge = false;
    quint64 m_textBytes = 0;
    size_t m_silentBytes = 0;
    quint64 m_events = 0;
    size_t m_threshold = kChunk;
    std::string m_pending;
    std::vector<OpenProgramme> m_open;
    std::vector<Channel> m_channels;
    std::shared_ptr<XmlTvTextStore> m_text = std::make_shared<XmlTvTextStore>();
    QHash<QByteArray, int> m_index;
    int m_lastChannel = -1;
    std::string m_lastId;
    static constexpr size_t kLongestName = 1024;
    int m_channelDepth = -1; // of the open <channel>
    int m_nameDepth = -1;    // of the open <display-name>
    std::string m_channelId;
    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_displayNames; // channel id, name
};

// The longest XML declaration looked for at the start of a document.
constexpr qsizetype kDeclarationLimit = 1024;

// Whether a document reads as UTF-8 by what its start says: a UTF-8
// byte-order mark, no declaration, or a declaration that names UTF-8 or
// US-ASCII (which UTF-8 contains) or no encoding. False for UTF-16 (a mark or
// the zero bytes around the first "<") and every other name. Nothing while
// the head is too short to tell.
std::optional<bool> readsAsUtf8(QByteArrayView head, bool atEnd) {
    if (head.size() < 6 && !atEnd)
        return std::nullopt;
    if (head.startsWith("\xEF\xBB\xBF"))
        return true;
    if (head.startsWith("\xFE\xFF") || head.startsWith("\xFF\xFE"))
        return false;
    if (head.size() >= 2 && ((head[0] == 0 && head[1] == '<') || (head[0] == '<' && head[1] == 0)))
        return false;
    if (!head.startsWith("<?xml"))
        return true;
    const qsizetype close = head.indexOf("?>");
    if (close < 0)
        return (atEnd || head.size() >= kDeclarationLimit) ? std::optional(true) : std::nullopt;
    const QByteArrayView declaration = head.first(close);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return true;
    at += 8;
    auto skipSpace = [&] {
        while (at < declaration.size() && isAsciiSpace(declaration[at]))
            ++at;
    };
    skipSpace();
    if (at >= declaration.size() || declaration[at] != '=')
        return true;
    ++at;
    skipSpace();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return true;
    const qsizetype end = declaration.indexOf(declaration[at], at + 1);
    if (end < 0)
        return true;
    const QByteArray name = declaration.sliced(at + 1, end - at - 1).toByteArray().toLower();
    return name.isEmpty() || isUtf8Name(name) || name == "us-ascii" || name == "ascii";
}

// Raw bytes -> (gunzip) -> (UTF-8 repair) -> XML.
//
// Expat rejects malformed UTF-8 itself, so the first pass reads the document
// as UTF-8 without repair (Reading::Utf8): almost every guide is valid UTF-8
// and is then read once, at expat's own speed, whatever it declares. When
// that fails (or the input cannot be read twice), Reading::Chosen looks at
// the document's start: a UTF-8 document is read again with malformed
// sequences repaired, any other in the encoding it declares.
class XmlTvStream {
public:
    enum class Reading { Utf8, Chosen };

    XmlTvStream(const QDateTime& now, Reading reading, const XmlTvShift& shift)
        : m_collector(now.toMSecsSinceEpoch() - std::max(shift.keepBeforeMs, kGuideKeepBeforeMs),
                      now.toMSecsSinceEpoch() + kGuideKeepAfterMs, shift) {
        if (reading == Reading::Utf8)
            m_collector.begin(false);
    }

    void feed(const char* data, size_t n) {
        if (n == 0)
            return;
        if (m_mode == Mode::Unknown) {
            // Two bytes decide; a first piece of one byte waits for the next.
            m_head.append(data, qsizetype(n));
            if (m_head.size() < 2)
                return;
            m_mode = (uchar(m_head[0]) == 0x1f && uchar(m_head[1]) == 0x8b) ? Mode::Gzip : Mode::Plain;
            const QByteArray head = std::exchange(m_head, {});
            route(head.constData(), size_t(head.size()));
            return;
        }
        route(data, n);
    }

    // Nothing when the data was not a complete, well-formed document.
    std::optional<XmlTvGuide> finish() {
        if (m_mode == Mode::Unknown && !m_head.isEmpty()) {
            m_mode = Mode::Plain;
            const QByteArray head = std::exchange(m_head, {});
            route(head.constData(), size_t(head.size()));
        }
        if (m_mode == Mode::Gzip && !m_gzip.finish())
            return std::nullopt;
        if (!m_collector.begun())
            choose(readsAsUtf8(m_textHead, true).value_or(true));
        if (m_repair)
            m_utf8.finish(TextSink{&m_collector});
        if (!m_collector.finish())
            return std::nullopt;
        return m_collector.takeGuide();
    }

    bool failed() const { return m_collector.failed(); }
    bool tooLarge() const { return m_collector.tooLarge(); }
    const QByteArray& unknownEncoding() const { return m_collector.unknownEncoding(); }

private:
    enum class Mode { Unknown, Plain, Gzip };

    struct TextSink {
        Collector* collector;
        void operator()(const char* p, size_t n) const { collector->feed(p, n); }
    };

    // Starts the reader once the document's start has told how to read it,
    // and hands it the text held back until then.
    void choose(bool utf8) {
        m_repair = utf8;
        m_collector.begin(!utf8);
        const QByteArray head = std::exchange(m_textHead, {});
        pass(head.constData(), size_t(head.size()));
    }

    void pass(const char* data, size_t n) {
        if (m_repair)
            m_utf8.feed(data, n, TextSink{&m_collector});
        else
            m_collector.feed(data, n);
    }

    void text(const char* data, size_t n) {
        if (!m_collector.begun()) {
            m_textHead.append(data, qsizetype(n));
            if (const std::optional<bool> utf8 = readsAsUtf8(m_textHead, false))
                choose(*utf8);
            return;
        }
        pass(data, n);
    }

    void route(const char* data, size_t n) {
        if (m_mode == Mode::Gzip)
            m_gzip.feed(data, n, [this](const char* p, size_t len) { text(p, len); });
        else
            text(data, n);
    }

    bool m_repair = false;
    Mode m_mode = Mode::Unknown;
    QByteArray m_head;     // the bytes that tell gzip from plain text
    QByteArray m_textHead; // the text that tells its encoding, until it does
    GzipInflater m_gzip;
    Utf8Sanitizer m_utf8;
    Collector m_collector;
};

using Reading = XmlTvStream::Reading;

// The guide is empty for an encoding nobody knows; the log says which.
// A document past the reading limits is not read a second time: tooLarge
// tells the caller.
std::optional<XmlTvGuide> ended(XmlTvStream& stream, bool* tooLarge) {
    std::optional<XmlTvGuide> guide = stream.finish();
    *tooLarge = !guide && stream.tooLarge();
    if (!guide && !stream.unknownEncoding().isEmpty())
        logLine(QStringLiteral("[XMLTV]"), QStringLiteral("Rehberin karakter kümesi bilinmiyor: ") +
                                               QString::fromLatin1(stream.unknownEncoding().left(40)));
    if (*tooLarge)
        logLine(QStringLiteral("[XMLTV]"), QStringLiteral("Rehber okuma sınırını aşıyor (1 GB metin ya da "
                                                          "64 MB'lık tek parça); rehber boş"));
    return guide;
}

std::optional<XmlTvGuide> parseBytes(const QList<QByteArray>& pieces, const QDateTime& now,
                                     const XmlTvShift& shift, Reading reading, bool* tooLarge) {
    XmlTvStream stream(now, reading, shift);
    // Slices of at most kChunk keep the inflater's and the XML reader's
    // buffers small.
    for (const QByteArray& data : pieces) {
        for (qsizetype at = 0; at < data.size() && !stream.failed(); at += qsizetype(kChunk))
            stream.feed(data.constData() + at,
                        size_t(std::min<qsizetype>(qsizetype(kChunk), data.size() - at)));
    }
    return ended(stream, tooLarge);
}

std::optional<XmlTvGuide> parseDevice(QIODevice* device, const QDateTime& now, const XmlTvShift& shift,
                                      Reading reading, bool* tooLarge) {
    XmlTvStream stream(now, reading, shift);
    std::vector<char> buffer(kChunk);
    while (!stream.failed()) {
        const qint64 got = device->read(buffer.data(), qint64(buffer.size()));
        if (got < 0)
            return std::nullopt;
        if (got == 0) {
            if (device->atEnd() || !device->waitForReadyRead(-1))
                break;
            continue;
        }
        stream.feed(buffer.data(), size_t(got));
    }
    return ended(stream, tooLarge);
}

} // namespace

QByteArrayView XmlTvTextStore::add(std::string_view text) {
    if (text.empty())
        return {};
    char* at;
    if (text.size() > kBlock / 4) {
        // Long texts get a block of their own, so no large tail is wasted.
        m_blocks.push_back(std::make_unique<char[]>(text.size()));
        at = m_blocks.back().get();
    } else {
        if (m_used + text.size() > kBlock) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
            m_current = m_blocks.back().get();
            m_used = 0;
        }
        at = m_current + m_used;
        m_used += text.size();
    }
    std::memcpy(at, text.data(), text.size());
    return QByteArrayView(at, qsizetype(text.size()));
}

XmlTvGuide XmlTvGuide::merged(const QList<XmlTvGuide>& sources) {
    if (sources.size() == 1)
        return sources.first();
    XmlTvGuide out;
    for (const XmlTvGuide& source : sources) {
        bool used = false;
        for (auto it = source.m_channels.begin(); it != source.m_channels.end(); ++it) {
            if (out.m_channels.contains(it.key()))
                continue;
            out.m_channels.insert(it.key(), *it);
            const auto names = source.m_displayNames.constFind(it.key());
            if (names != source.m_displayNames.constEnd())
                out.m_displayNames.insert(it.key(), *names);
            used = true;
        }
        if (used) {
            out.m_otherText.push_back(source.m_text);
            out.m_otherText.insert(out.m_otherText.end(), source.m_otherText.begin(),
                                   source.m_otherText.end());
        }
    }
    return out;
}

qsizetype XmlTvGuide::programmeCount() const {
    qsizetype n = 0;
    for (const auto& list : m_channels)
        n += list.size();
    return n;
}

std::optional<qint64> parseXmlTvTimeMs(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isAsciiSpace(text[b]))
        ++b;
    while (e > b && isAsciiSpace(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
    size_t firstEnd = 0;
    while (firstEnd < text.size() && !isAsciiSpace(text[firstEnd]))
        ++firstEnd;
    const std::string_view first = text.substr(0, firstEnd);
    size_t given = 0;
    while (given < first.size() && given < 14 && first[given] >= '0' && first[given] <= '9')
        ++given;
    if (given != 8 && given != 10 && given != 12 && given != 14)
        return std::nullopt;
    // Shortened forms leave the smaller fields out: they read as zero.
    auto field = [&](size_t at, size_t n) {
        return at < given ? digits(first.substr(at, n)) : std::optional(0);
    };
    const auto year = digits(first.substr(0, 4));
    const auto month = digits(first.substr(4, 2));
    const auto day = digits(first.substr(6, 2));
    const auto hour = field(8, 2);
    const auto minute = field(10, 2);
    const auto second = field(12, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;

    // Month 0 or 13 roll over into the neighbouring year, days and hours past
    // their range into the following ones.
    qint64 y = *year;
    int m0 = *month - 1;
    y += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    const qint64 days = daysFromCivil(y, m0 + 1, 1) + (*day - 1);
    qint64 ms = (((days * 24 + *hour) * 60 + *minute) * 60 + *second) * 1000;

    size_t restBegin = firstEnd;
    while (restBegin < text.size() && isAsciiSpace(text[restBegin]))
        ++restBegin;
    if (restBegin < text.size()) {
        size_t restEnd = restBegin;
        while (restEnd < text.size() && !isAsciiSpace(text[restEnd]))
            ++restEnd;
        std::string zone;
        for (char c : text.substr(restBegin, restEnd - restBegin)) {
            if (c != ':')
                zone += c;
        }
        if (zone.size() > 4) {
            const int sign = zone[0] == '-' ? -1 : 1;
            const int hours = digits(std::string_view(zone).substr(1, 2)).value_or(0);
            const int minutes = digits(std::string_view(zone).substr(3, 2)).value_or(0);
            ms -= qint64(sign) * (hours * 60 + minutes) * 60 * 1000;
        }
    }
    return ms;
}

std::optional<QDateTime> _parseXmlTvTime(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const auto ms = parseXmlTvTimeMs(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

XmlTvGuide _parseXmlTv(const QByteArray& data, const QDateTime& now, const XmlTvShift& shift) {
    return _parseXmlTv(QList<QByteArray>{data}, now, shift);
}

XmlTvGuide _parseXmlTv(const QList<QByteArray>& pieces, const QDateTime& now, const XmlTvShift& shift) {
    bool tooLarge = false;
    if (auto guide = parseBytes(pieces, now, shift, Reading::Utf8, &tooLarge))
        return std::move(*guide);
    if (tooLarge)
        return {};
    return parseBytes(pieces, now, shift, Reading::Chosen, &tooLarge).value_or(XmlTvGuide());
}

XmlTvGuide parseXmlTvDevice(QIODevice* device, const QDateTime& now, const XmlTvShift& shift) {
    bool tooLarge = false;
    if (device->isSequential())
        return parseDevice(device, now, shift, Reading::Chosen, &tooLarge).value_or(XmlTvGuide());
    const qint64 start = device->pos();
    if (auto guide = parseDevice(device, now, shift, Reading::Utf8, &tooLarge))
        return std::move(*guide);
    if (tooLarge || !device->seek(start))
        return {};
    return parseDevice(device, now, shift, Reading::Chosen, &tooLarge).value_or(XmlTvGuide());
}

} // namespace korvala
