#pragma once

#include <zlib.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace korvala {

// Streaming gzip inflate; several members in a row are read as one stream,
// and bytes after the last member that do not start a new one are ignored,
// as gzip itself does.
class GzipInflater {
public:
    // Receives the inflated bytes, in pieces.
    using Sink = std::function<void(const char* data, size_t size)>;

    GzipInflater();
    ~GzipInflater();
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    void feed(const char* data, size_t n, const Sink& sink);

    // False when the data was corrupt or ended inside a member.
    bool finish() const { return m_ok && m_memberDone; }

private:
    z_stream m_z;
    std::vector<char> m_out;
    bool m_ok = false;
    bool m_inited = false;
    bool m_memberDone = false;
    bool m_ignoreRest = false;
};

} // namespace korvala
