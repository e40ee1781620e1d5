/*
 * Inflates gzip data fed in arbitrary pieces, handing each filled 64 KiB of output to the sink at
 * once. Across feed calls, m_memberDone tracks whether a member just ended. The next byte then
 * either starts another member or ends the reading.
 */
#include "guide/gzip_reader.h"

#include <cstring>

namespace korvala {

namespace {
constexpr size_t kOutput = 64 * 1024;
}

GzipInflater::GzipInflater() : m_out(kOutput) {
    std::memset(&m_z, 0, sizeof m_z);
    // 15 + 16 asks zlib for the largest window and a gzip header.
    m_ok = inflateInit2(&m_z, 15 + 16) == Z_OK;
    // If init failed, m_ok stays false, so feed does nothing and finish() reports failure.
    m_inited = m_ok;
}

GzipInflater::~GzipInflater() {
    if (m_inited)
        inflateEnd(&m_z);
}

void GzipInflater::feed(const char* data, size_t n, const Sink& sink) {
    m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    m_z.avail_in = uInt(n);
    while (m_ok && !m_ignoreRest && m_z.avail_in > 0) {
        if (m_memberDone) {
            // A further member must begin with the gzip magic byte. Anything else ends the
            // reading.
            if (*m_z.next_in != 0x1f) {
                m_ignoreRest = true;
                return;
            }
            inflateReset(&m_z);
            m_memberDone = false;
        }
        int ret;
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(m_out.data());
            m_z.avail_out = uInt(m_out.size());
            ret = inflate(&m_z, Z_NO_FLUSH);
            const size_t produced = m_out.size() - m_z.avail_out;
            if (produced > 0)
                sink(m_out.data(), produced);
            if (ret == Z_STREAM_END) {
                m_memberDone = true;
                break;
            }
            if (ret != Z_OK && ret != Z_BUF_ERROR) {
                m_ok = false;
                return;
            }
        } while (m_z.avail_out == 0);
        // No progress despite unread input is treated as corrupt data.
        if (ret == Z_BUF_ERROR && m_z.avail_in > 0) {
            m_ok = false;
            return;
        }
    }
}

} // namespace korvala
