"""Media routes of the lab: files with byte ranges, the endless live
MPEG-TS stream, the sliding HLS live window, and generated logos."""

import email.utils
import os
import re
import struct
import time
import zlib

import media

MEDIA_TYPES = {
    ".mp4": "video/mp4", ".mkv": "video/x-matroska", ".ts": "video/mp2t",
    ".m3u8": "application/vnd.apple.mpegurl", ".srt": "application/x-subrip",
    ".json": "application/json", ".aac": "audio/aac",
}
FILM_EXTENSIONS = {"mp4", "mkv", "avi", "mov", "m4v"}


def _png(name, width=64, height=64):
    """A picture whose colours follow from the name: a frame and a block."""
    h = zlib.crc32(name.encode("utf-8"))
    bg = bytes(((h >> 16) & 0xFF, (h >> 8) & 0xFF, h & 0xFF))
    fg = bytes((255 - bg[0], 255 - bg[1], 255 - bg[2]))
    plain = b"\x00" + bg * width
    inner = b"\x00" + bg * (width // 4) + fg * (width - 2 * (width // 4)) + bg * (width // 4)
    rows = [inner if height // 4 <= y < height - height // 4 else plain for y in range(height)]

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def _parse_range(header, size):
    """(start, end) inclusive for a single 'bytes=' range, 'bad' when it
    cannot be satisfied, None when there is no usable range."""
    m = re.fullmatch(r"\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*", header or "")
    if not m or (m.group(1) == "" and m.group(2) == ""):
        return None
    if m.group(1) == "":
        length = int(m.group(2))
        if length == 0:
            return "bad"
        return max(0, size - length), size - 1
    start = int(m.group(1))
    end = int(m.group(2)) if m.group(2) else size - 1
    if start >= size or end < start:
        return "bad"
    return start, min(end, size - 1)


class MediaRoutes:
    """Mixed into the request handler."""

    def send_file(self, path, ctype=None):
        if not os.path.isfile(path):
            return self.send_text(404, "not found\n")
        ctype = ctype or MEDIA_TYPES.get(os.path.splitext(path)[1], "application/octet-stream")
        size = os.path.getsize(path)
        headers = {"Accept-Ranges": "bytes",
                   "Last-Modified": email.utils.formatdate(os.path.getmtime(path), usegmt=True)}
        rng = _parse_range(self.headers.get("Range"), size)
        if rng == "bad":
            headers["Content-Range"] = "bytes */%d" % size
            return self.send_body(416, "text/plain", b"", headers)
        start, end, status = 0, size - 1, 200
        if rng is not None:
            start, end, status = rng[0], rng[1], 206
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, end, size)
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(end - start + 1))
        for k, v in headers.items():
            self.send_header(k, v)
        self.end_headers()
        if self.head:
            return
        with open(path, "rb") as f:
            f.seek(start)
            left = end - start + 1
            while left > 0:
                data = f.read(min(left, 256 * 1024))
                if not data:
                    break
                self.wfile.write(data)
                left -= len(data)

    def media_file(self, params, rel):
        full = os.path.realpath(os.path.join(self.lab.media_dir, rel))
        if not full.startswith(os.path.realpath(self.lab.media_dir) + os.sep):
            return self.send_text(404, "not found\n")
        self.send_file(full)

    def film(self, params, sid, ext):
        ext = ext.lower()
        if ext not in FILM_EXTENSIONS:
            return self.send_text(404, "unknown film type\n")
        name = "film.mkv" if ext == "mkv" else "film.mp4"
        self.send_file(os.path.join(self.lab.media_dir, name))

    def live_ts(self, params, sid, kind="live"):
        """An endless stream (MPEG-TS, or ADTS AAC for the radio's .aac): a
        clip again and again, at about its own pace after a short burst,
        until the client goes away. kind picks the clip: "live", "hd" (the
        1280 x 720 one), "radio" (sound only, MPEG-TS) or "radio-aac"."""
        media_info = self.lab.media
        name, seconds, ctype = {
            "live": ("live.ts", media_info["liveSeconds"], "video/mp2t"),
            "hd": (media_info["hd"]["live"], media_info["hd"]["seconds"], "video/mp2t"),
            "radio": (media_info["radio"]["ts"], media_info["radio"]["seconds"], "video/mp2t"),
            "radio-aac": (media_info["radio"]["aac"], media_info["radio"]["seconds"], "audio/aac"),
        }[kind]
        path = os.path.join(self.lab.media_dir, name)
        with open(path, "rb") as f:
            data = f.read()
        try:
            speed = max(0.1, min(100.0, float(params.get("speed", 1))))
        except ValueError:
            speed = 1.0
        rate = speed * len(data) / float(seconds)
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Connection", "close")
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if self.head:
            return
        start = time.time()
        sent = 0
        burst = 2 * rate
        step = 188 * 348  # whole TS packets, about 64 KiB
        pos = 0
        while not self.lab.stop.is_set():
            ahead = sent - burst - (time.time() - start) * rate
            if ahead > 0:
                if self.lab.stop.wait(min(ahead / rate, 0.5)):
                    return
                continue
            piece = data[pos:pos + step]
            self.wfile.write(piece)
            sent += len(piece)
            pos += len(piece)
            if pos >= len(data):
                pos = 0

    def hls_live(self, params, sid):
        """A sliding live window over the HLS clip; the sequence follows the
        wall clock, so every process and every reload agree."""
        segs = self.lab.media["hlsSegments"]
        seg_len = float(media.HLS_SEGMENT_SECONDS)
        count = len(segs)
        newest = int(time.time() // seg_len)
        window = 5
        first = newest - window + 1
        lines = ["#EXTM3U", "#EXT-X-VERSION:3",
                 "#EXT-X-TARGETDURATION:%d" % int(seg_len + 0.999),
                 "#EXT-X-MEDIA-SEQUENCE:%d" % first,
                 "#EXT-X-DISCONTINUITY-SEQUENCE:%d" % (first // count)]
        for k in range(first, newest + 1):
            if k % count == 0 and k != first:
                lines.append("#EXT-X-DISCONTINUITY")
            seg = segs[k % count]
            lines.append("#EXTINF:%.3f," % seg["duration"])
            lines.append("/media/hls/%s?n=%d" % (seg["file"], k))
        self.send_body(200, "application/vnd.apple.mpegurl",
                       ("\n".join(lines) + "\n").encode("utf-8"),
                       {"Cache-Control": "no-cache"})

    def vod(self, params, ep, sid, ext):
        self.film(params, sid, ext)

    def logo(self, params, name):
        self.send_body(200, "image/png", _png(name), {"Cache-Control": "max-age=86400"})

    def poster(self, params, size, name):
        self.send_body(200, "image/png", _png(name, 100, 150), {"Cache-Control": "max-age=86400"})
