/*
 * Writes JSON into a byte buffer that goes to the file once it reaches a megabyte, and at flush or
 * destruction. A stack of marks, one per open object or array, places the commas; the after-key
 * mark keeps a value from getting a comma after its key, and a requested line break is written
 * before the next value or closing bracket. Write errors stick in m_failed and are reported by
 * flush. Callers must pair each begin with its end and give a key before each value in an object.
 */
#include "json_out.h"

namespace korvala::tool {

namespace {
constexpr qsizetype kFlushAt = 1 << 20;
}

JsonWriter::JsonWriter(std::FILE* out) : m_out(out) {
    // Room beyond the flush mark, so a piece appended just below it rarely forces a reallocation.
    m_buffer.reserve(kFlushAt + 4096);
}

// Any line break still pending is written before the final flush; a failure here goes unreported,
// so callers that care call flush themselves.
JsonWriter::~JsonWriter() {
    breakLine();
    flush();
}

// m_failed never resets, so one failed write makes every later flush return false.
bool JsonWriter::flush() {
    if (!m_buffer.isEmpty()) {
        if (std::fwrite(m_buffer.constData(), 1, size_t(m_buffer.size()), m_out) != size_t(m_buffer.size()))
            m_failed = true;
        m_buffer.clear();
    }
    if (std::fflush(m_out) != 0)
        m_failed = true;
    return !m_failed;
}

void JsonWriter::put(QByteArrayView bytes) {
    m_buffer.append(bytes);
    if (m_buffer.size() >= kFlushAt) {
        if (std::fwrite(m_buffer.constData(), 1, size_t(m_buffer.size()), m_out) != size_t(m_buffer.size()))
            m_failed = true;
        m_buffer.clear();
    }
}

void JsonWriter::put(char c) {
    put(QByteArrayView(&c, 1));
}

// A value right after its key gets neither comma nor break; otherwise a comma unless it is the
// first in its container, then any pending break, e.g. [1,2] with newline() before 2 gives
// "[1,\n2".
void JsonWriter::separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back())
            put(',');
        m_first.back() = false;
    }
    breakLine();
}

void JsonWriter::breakLine() {
    if (m_newline) {
        put('\n');
        m_newline = false;
    }
}

void JsonWriter::beginObject() {
    separate();
    put('{');
    m_first.push_back(true);
}

void JsonWriter::endObject() {
    breakLine();
    m_first.pop_back();
    put('}');
}

void JsonWriter::beginArray() {
    separate();
    put('[');
    m_first.push_back(true);
}

void JsonWriter::endArray() {
    breakLine();
    m_first.pop_back();
    put(']');
}

void JsonWriter::key(QByteArrayView utf8) {
    string(utf8);
    put(':');
    m_afterKey = true;
}

void JsonWriter::string(const QString& text) {
    string(QByteArrayView(text.toUtf8()));
}

void JsonWriter::string(QByteArrayView utf8) {
    separate();
    put('"');
    escaped(utf8);
    put('"');
}

void JsonWriter::string(QByteArrayView head, QByteArrayView tail) {
    separate();
    put('"');
    escaped(head);
    escaped(tail);
    put('"');
}

void JsonWriter::escaped(QByteArrayView utf8) {
    static const char kHex[] = "0123456789abcdef";
    qsizetype run = 0; // start of the bytes that need no escape
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        put(utf8.sliced(run, i - run));
        run = i + 1;
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        default: {
            const char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            put(QByteArrayView(esc, 6));
        }
        }
    }
    // Writes the bytes after the last escaped one, or the whole input when none needed escaping.
    put(utf8.sliced(run));
}

void JsonWriter::number(qint64 value) {
    separate();
    put(QByteArray::number(value));
}

void JsonWriter::newline() {
    m_newline = true;
}

} // namespace korvala::tool
