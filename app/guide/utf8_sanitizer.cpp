/*
 * Repairs UTF-8 that arrives in pieces. scan checks lead and continuation byte ranges and passes
 * each valid run to the sink in one call. It emits U+FFFD for each bad subsequence. feed holds an
 * incomplete trailing sequence in m_carry until the next piece. finish turns whatever is still
 * held into U+FFFD.
 */
#include "guide/utf8_sanitizer.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace korvala {

namespace {
constexpr char kReplacement[] = "\xEF\xBF\xBD";
}

void Utf8Sanitizer::feed(const char* data, size_t n, const Sink& sink) {
    // A carried sequence needs at most three more bytes, so scanning it with four new ones settles
    // it.
    if (m_carryLen > 0) {
        unsigned char tmp[8];
        std::memcpy(tmp, m_carry, m_carryLen);
        const size_t extra = std::min<size_t>(n, 4);
        std::memcpy(tmp + m_carryLen, data, extra);
        const size_t total = m_carryLen + extra;
        const size_t used = scan(tmp, total, false, sink);
        // Scan stopped inside the carried bytes, so the new piece ran out before completing them.
        if (used < size_t(m_carryLen)) {
            // Still incomplete: only possible when this piece was tiny.
            const size_t keep = total - used;
            std::memmove(m_carry, tmp + used, keep);
            m_carryLen = int(keep);
            return;
        }
        // The new bytes scan already passed to the sink. E.g. carry E2 82 plus data AC 41 42 43
        // gives used 6 and skip 4.
        const size_t skip = used - m_carryLen;
        m_carryLen = 0;
        data += skip;
        n -= skip;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const size_t used = scan(p, n, false, sink);
    // Only an incomplete but so-far-valid sequence is left, at most three bytes.
    m_carryLen = int(n - used);
    std::memcpy(m_carry, p + used, m_carryLen);
}

void Utf8Sanitizer::finish(const Sink& sink) {
    if (m_carryLen > 0)
        scan(m_carry, m_carryLen, true, sink);
    m_carryLen = 0;
}

size_t Utf8Sanitizer::scan(const unsigned char* p, size_t n, bool final, const Sink& sink) {
    size_t i = 0;
    size_t seg = 0;
    auto bad = [&](size_t from, size_t to) {
        if (from > seg)
            sink(reinterpret_cast<const char*>(p + seg), from - seg);
        sink(kReplacement, 3);
        seg = to;
    };
    while (i < n) {
        // Skips eight ASCII bytes at a time while no high bit is set.
        while (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong forms, so they fall to the invalid branch.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            // Narrowed second-byte ranges exclude overlong forms (E0, F0), surrogates (ED) and
            // code points above U+10FFFF (F4).
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            bad(i, i + 1);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            // Flushes the valid prefix and returns the lead's offset, so the caller carries the
            // sequence from its lead byte.
            if (j >= n) {
                if (!final) {
                    if (i > seg)
                        sink(reinterpret_cast<const char*>(p + seg), i - seg);
                    return i;
                }
                ok = false;
                break;
            }
            const unsigned char c = p[j];
            if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) {
                ok = false;
                break;
            }
        }
        if (!ok) {
            // The offending byte is not swallowed: E2 41 yields U+FFFD, then 'A'.
            bad(i, j);
            i = j;
            continue;
        }
        i = j;
    }
    // Flushes the valid run after the last replacement.
    if (n > seg)
        sink(reinterpret_cast<const char*>(p + seg), n - seg);
    return n;
}

} // namespace korvala
