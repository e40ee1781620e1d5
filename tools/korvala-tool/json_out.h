#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdio>
#include <vector>

namespace korvala::tool {

// Streams JSON to a file without building a document first, so that a
// catalogue of half a million entries costs no more memory when printed.
// Keys and strings are given as UTF-8 (or QString) and escaped as needed;
// commas are placed automatically.
class JsonWriter {
public:
    explicit JsonWriter(std::FILE* out);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QByteArrayView utf8);
    void string(QByteArrayView utf8);
    void string(const QString& text);
    // One string written from two pieces of UTF-8, each ending on a character
    // boundary.
    void string(QByteArrayView head, QByteArrayView tail);
    void number(qint64 value);
    // A line break before the next value (after its comma) or before the
    // closing bracket, for output that people read and grep.
    void newline();
    // Writes what is buffered; false when the file reported an error.
    bool flush();

private:
    void separate();
    void breakLine();
    void put(QByteArrayView bytes);
    void put(char c);
    void escaped(QByteArrayView utf8);

    std::FILE* m_out;
    QByteArray m_buffer;
    std::vector<bool> m_first; // one per open object or array: no value written yet
    bool m_afterKey = false;
    bool m_newline = false;
    bool m_failed = false;
};

} // namespace korvala::tool
