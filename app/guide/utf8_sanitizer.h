#pragma once

#include <cstddef>
#include <functional>

namespace korvala {

// Passes valid UTF-8 through untouched and replaces each maximal invalid
// subsequence by U+FFFD, the way QStringDecoder does. Text is fed in pieces;
// a sequence cut at the end of one piece is held back until the next piece
// completes it (or finish() declares it invalid).
class Utf8Sanitizer {
public:
    // Receives the repaired text, in pieces.
    using Sink = std::function<void(const char* data, size_t size)>;

    void feed(const char* data, size_t n, const Sink& sink);
    void finish(const Sink& sink);

private:
    // Returns how many bytes were consumed; unless final, a trailing sequence
    // that is valid so far but incomplete is left unconsumed.
    static size_t scan(const unsigned char* p, size_t n, bool final, const Sink& sink);

    unsigned char m_carry[8] = {};
    int m_carryLen = 0;
};

} // namespace korvala
