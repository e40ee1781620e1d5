#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace korvala {

// The entry fields that carry the request headers a playlist names for a
// stream: the User-Agent, the Referer, and every other header as
// "Name: value" lines.
inline constexpr char kUserAgentField[] = "userAgent";
inline constexpr char kReferrerField[] = "referrer";
inline constexpr char kHttpHeadersField[] = "httpHeaders";

// A header value the program sends: at most this long, and without control
// characters (a line break would let a playlist add headers of its own).
inline constexpr qsizetype kMaxHeaderValue = 8 * 1024;
bool isSendableHeaderValue(QByteArrayView value);
// A header name as HTTP spells one (a token: letters, digits and !#$%&'*+-.^_`|~).
bool isHeaderName(QByteArrayView name);

// The request headers of one playlist item, gathered from its option lines
// and its address in the forms players and providers use:
//   #EXTVLCOPT:http-user-agent=…, http-referrer=… (also http-referer), http-origin=…
//   #EXTHTTP:{"Name":"value",…}
//   #KODIPROP:inputstream.adaptive.stream_headers=… (and manifest_headers=…),
//       percent-encoded Name=value&Name=value
//   ADDRESS|Name=value&Name=value (percent-encoded)
// A later header replaces an earlier one of the same name (names compare
// without case). A malformed option is ignored as a whole with one "[M3U]"
// line; a header whose value cannot be sent is dropped.
class HeaderOptions {
public:
    void clear() {
        m_count = 0;
        m_logged = false;
    }
    bool isEmpty() const { return m_count == 0; }

    // True for the option lines read here (whether or not they are well-formed).
    static bool isHeaderOptionLine(QByteArrayView line);
    // One option line, clean UTF-8 without its line end.
    void readOptionLine(QByteArrayView line);
    // The text after the "|" of an address.
    void readAddressOptions(QByteArrayView text);

    // The entry fields (userAgent, referrer, httpHeaders), sorted by name.
    // Items of one playlist usually name the same headers: equal results share
    // their text.
    QList<std::pair<QString, QString>> fields();

    // The fields of one item, from its option lines as they stand in the file
    // and the text after the "|" of its address (empty without one). Items of
    // a playlist mostly repeat the same option text: when it equals the
    // previous item's, that item's result is taken without reading it again,
    // unless reading it logged something (each item logs its own faults).
    QList<std::pair<QString, QString>> read(const QByteArrayView* optionLines, int count,
                                            QByteArrayView addressOptions);

private:
    using Header = std::pair<std::string, std::string>;
    void add(QByteArrayView name, QByteArrayView value);
    bool readPairs(QByteArrayView text, const char* form);
    void ignored(const char* form, const char* why);

    // The first m_count are the item's; the strings stay allocated from item
    // to item, so a playlist that names headers on every line allocates none.
    std::vector<Header> m_headers;
    size_t m_count = 0;
    std::vector<Header> m_pairs; // scratch of readPairs, the first m_pairCount
    size_t m_pairCount = 0;
    std::vector<Header> m_lastHeaders;
    QList<std::pair<QString, QString>> m_lastFields;
    bool m_logged = false; // since the last clear()

    // read(): the previous item's option text and its result.
    QByteArray m_lastText, m_lineScratch;
    QList<std::pair<QString, QString>> m_lastRead;
    bool m_lastReadReusable = false;
};

} // namespace korvala
