"""Large generated files for the film download: any size, made on the fly
(never held whole), with a declared length and ranges, without a length, cut
in the middle, slowed down or stalled."""

import hashlib
import re
import struct

import failures

CHUNK = 1 << 20  # the content repeats a 1 MiB block, each copy stamped with its number
MAX_SIZE = 8 << 30
_BLOCK = b"".join(hashlib.sha256(b"korvala-lab-big-%d" % i).digest() for i in range(CHUNK // 32))
_DIGESTS = {}


def chunk(index):
    """The index-th MiB of every big file."""
    return struct.pack(">Q", index) + _BLOCK[8:]


def pieces(start, end):
    """Bytes start..end-1 of the content, in pieces of at most 1 MiB."""
    pos = start
    while pos < end:
        index, offset = divmod(pos, CHUNK)
        piece = chunk(index)[offset:offset + min(CHUNK - offset, end - pos)]
        yield piece
        pos += len(piece)


def digest(size):
    """SHA-256 of the first size bytes, as hex (kept once computed)."""
    if size not in _DIGESTS:
        h = hashlib.sha256()
        for piece in pieces(0, size):
            h.update(piece)
        _DIGESTS[size] = h.hexdigest()
    return _DIGESTS[size]


def _range(header, size):
    """(start, end) of a single "bytes=" range, None for none, False when unsatisfiable."""
    m = re.fullmatch(r"bytes=(\d*)-(\d*)", (header or "").strip())
    if not m or (not m.group(1) and not m.group(2)):
        return None
    if not m.group(1):
        n = int(m.group(2))
        return (max(0, size - n), size) if n else False
    start = int(m.group(1))
    end = min(size, int(m.group(2)) + 1) if m.group(2) else size
    return (start, end) if start < size and start < end else False


class BigRoutes:
    """Mixed into the request handler."""

    def big(self, params, size, ext):
        size = int(size)
        if size > MAX_SIZE:
            return self.send_text(400, "too large\n")
        nolength = params.get("nolength") == "1"
        cut = int(params["cut"]) if params.get("cut", "").isdigit() else None
        stall = int(params["stall"]) if params.get("stall", "").isdigit() else None
        rate = int(params["rate"]) if params.get("rate", "").isdigit() else 0
        start, end, status = 0, size, 200
        wanted = None if nolength else _range(self.headers.get("Range"), size)
        if wanted is False:
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % size)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if wanted:
            (start, end), status = wanted, 206
        self.send_response(status)
        self.send_header("Content-Type", "video/x-matroska" if ext == ".mkv" else "video/mp4")
        if nolength:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Accept-Ranges", "bytes")
            self.send_header("Content-Length", str(end - start))
            if status == 206:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end - 1, size))
        self.end_headers()
        if self.head:
            return
        limit = end
        if cut is not None:
            limit = min(end, start + cut)
        if stall is not None:
            limit = min(limit, start + stall)
        sent = 0
        for piece in pieces(start, limit):
            for i in range(0, len(piece), 64 * 1024):
                part = piece[i:i + 64 * 1024]
                if nolength:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                else:
                    self.wfile.write(part)
                sent += len(part)
                if rate and self.lab.stop.wait(len(part) / rate):
                    return
        self.wfile.flush()
        if stall is not None:
            return self.wait_for_client_close()
        if cut is not None and limit < end:
            self.close_connection = True
            failures.shut(self.connection)
            return
        if nolength:
            self.wfile.write(b"0\r\n\r\n")

    def big_digest(self, params, size):
        size = int(size)
        if size > MAX_SIZE:
            return self.send_text(400, "too large\n")
        self.send_text(200, digest(size) + "\n")
