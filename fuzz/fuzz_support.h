#pragma once

// What every fuzz target shares: the libFuzzer entry points, a check that
// stops the run, and the cutting of input into pieces.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace korvala::fuzz {

// Prints what failed and aborts: libFuzzer keeps the input as a crash, and
// the corpus replay fails on it.
[[noreturn]] void fail(const char* what, const char* file, int line);

#define FUZZ_CHECK(condition) ((condition) ? void(0) : ::korvala::fuzz::fail(#condition, __FILE__, __LINE__))

// The application object (some readers need one), with the debug output
// silenced: a reader that logs every broken line would slow fuzzing down
// to the speed of the terminal.
void setUp();

// The bytes after the first one, cut into pieces whose sizes follow from the
// first byte (empty pieces included), so the fuzzer chooses the cuts along
// with the text. An empty input gives no text.
struct Split {
    QByteArrayView text;
    QList<QByteArrayView> pieces;
};
Split split(const uint8_t* data, size_t size);

// No unpaired surrogate.
bool isValidUtf16(QStringView text);

// A small deterministic generator for choices made from input bytes.
class Choices {
public:
    explicit Choices(quint64 seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    quint32 next();
    // 0 to n - 1.
    quint32 below(quint32 n) { return n == 0 ? 0 : next() % n; }

private:
    quint64 m_state;
};

} // namespace korvala::fuzz
