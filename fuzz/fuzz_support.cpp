/*
 * Shared helpers for the fuzz targets: a check failure that prints and aborts, a one-time
 * application set-up that silences non-fatal messages, a test for unpaired surrogates, and the
 * splitting of input into text and pieces. split seeds a Choices generator with the first byte, so
 * the same input always cuts the same way.
 */
#include "fuzz_support.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace korvala::fuzz {

void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s (%s:%d)\n", what, file, line);
    // Flushed before abort, which runs no exit handlers, so the message is not lost.
    std::fflush(stderr);
    std::abort();
}

void setUp() {
    // Static, because QCoreApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "korvala-fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own statics are gone by the time a static
    // application object would be.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    // Non-fatal messages are dropped; a fatal one is printed, then aborts.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
}

bool isValidUtf16(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high surrogate followed by a low one is a pair and both are skipped; any other
        // surrogate, such as a lone one at the end, fails.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

quint32 Choices::next() {
    // splitmix64
    quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return quint32((z ^ (z >> 31)) >> 16);
}

Split split(const uint8_t* data, size_t size) {
    Split out;
    if (size == 0)
        return out;
    const quint8 control = data[0];
    out.text = QByteArrayView(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    Choices choices(control);
    // The low bits choose the scale of the pieces: single bytes up to a few KiB.
    const quint32 scale = 1u << (control & 0x0F);
    qsizetype at = 0;
    while (at < out.text.size()) {
        const qsizetype n = std::min<qsizetype>(qsizetype(choices.below(scale * 2)), out.text.size() - at);
        out.pieces.append(out.text.sliced(at, n));
        at += n;
    }
    return out;
}

} // namespace korvala::fuzz
