#!/usr/bin/env python3
"""Korvala test lab: local HTTP and HTTPS servers with playlists, guides, an
Xtream Codes API, failure endpoints and short media, on 127.0.0.1 only.

    python3 tools/lab/lab.py [--work-dir DIR] [--stdin-lifetime] [--duration S]
    python3 tools/lab/lab.py --prepare [--work-dir DIR]

Once both servers listen it prints one JSON line with their addresses on
standard output. It stops on SIGTERM/SIGINT, when standard input closes
(--stdin-lifetime) or after --duration seconds. See README.md.
"""

import sys

sys.dont_write_bytecode = True  # nothing written beside the sources

import argparse  # noqa: E402
import http.server  # noqa: E402
import json  # noqa: E402
import os  # noqa: E402
import re  # noqa: E402
import shutil  # noqa: E402
import signal  # noqa: E402
import socket  # noqa: E402
import socketserver  # noqa: E402
import ssl  # noqa: E402
import threading  # noqa: E402
import time  # noqa: E402
import urllib.parse  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catchup  # noqa: E402
import content  # noqa: E402
from big import BigRoutes  # noqa: E402
from failures import FailureRoutes  # noqa: E402
import guarded  # noqa: E402
from guarded import GuardedRoutes  # noqa: E402
import media  # noqa: E402
import posters  # noqa: E402
from streams import MediaRoutes  # noqa: E402
import xtream  # noqa: E402

DEFAULT_WORK_DIR = os.path.join(HERE, "run")
HOST = "127.0.0.1"
RESERVED_PORTS = {443, 8765}  # 8765 belongs to the player's own set-up page

M3U_TYPE = "audio/x-mpegurl"
REQUEST_LOG_SIZE = 5000


class Lab:
    """State shared by both servers."""

    def __init__(self, work_dir, info, verbose):
        self.work_dir = work_dir
        self.media = info
        self.media_dir = info["mediaDir"]
        self.verbose = verbose
        self.stop = threading.Event()
        self.started = time.time()
        self.requests = []
        self.requests_lock = threading.Lock()
        self.files_dir = ""
        self.addresses = {}

    def record(self, entry):
        with self.requests_lock:
            self.requests.append(entry)
            if len(self.requests) > REQUEST_LOG_SIZE:
                del self.requests[: len(self.requests) - REQUEST_LOG_SIZE]


# ----- playlist variants ---------------------------------------------------------

def _crlf_bom(text):
    """The same playlist with a byte-order mark, CRLF line ends and direction
    marks around the titles: it must parse to the same catalogue."""
    lines = []
    for line in text.split("\n"):
        if line.startswith("#EXTINF") and "," in line:
            head, title = line.rsplit(",", 1)
            line = "%s,\u200e%s\u200f" % (head, title)
        lines.append(line)
    return "\ufeff" + "\r\n".join(lines)


def _cp1254_m3u(base):
    """A playlist saved by an old Windows editor: Turkish letters in
    Windows-1254, which is not valid UTF-8."""
    rows = [
        ("TRT Çocuk", "ÇOCUK", "trtcocuk.tr", "%s/stream/live/1041.ts" % base),
        ("Habertürk", "HABER", "haberturk.tr", "%s/stream/live/1012.ts" % base),
        ("Şampiyonlar Ligi Özel", "SPOR", "trtspor.tr", "%s/stream/live/1021.ts" % base),
        ("Kış Uykusu (2014)", "Yerli Filmler", "", "%s/vod/2011.mkv" % base),
        ("Babam ve Oğlum (2005)", "Yerli Filmler", "", "%s/vod/2012.mp4" % base),
        ("Muhteşem Yüzyıl S01E01 - Başlangıç", "Yerli Diziler", "",
         "%s/vod/ep3008101.mkv" % base),
        ("Diriliş Ertuğrul S01E02 - Ağır Bedel", "Yerli Diziler", "",
         "%s/vod/ep3007102.mp4" % base),
    ]
    out = ['#EXTM3U url-tvg="%s/epg/guide-iso-8859-9.xml"' % base]
    for name, group, tvg, url in rows:
        out.append('#EXTINF:-1 tvg-id="%s" tvg-name="%s" group-title="%s",%s'
                   % (tvg, name, group, name))
        out.append(url)
    return ("\n".join(out) + "\n").encode("cp1254")


def _legacy_guide(chunks, encoding):
    """The same guide saved in a legacy character set, declared as such:
    Turkish letters are single bytes that are not UTF-8."""
    text = b"".join(chunks).decode("utf-8")
    text = text.replace('encoding="UTF-8"', 'encoding="%s"' % encoding.upper(), 1)
    return [text.encode(encoding, errors="xmlcharrefreplace")]


def _int_param(params, key, default, limit):
    try:
        return max(0, min(limit, int(params.get(key, default))))
    except ValueError:
        return default


class Handler(MediaRoutes, FailureRoutes, BigRoutes, GuardedRoutes,
              http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KorvalaLab/1.0"
    timeout = 60

    # -- plumbing --

    def setup(self):
        ctx = getattr(self.server, "ssl_context", None)
        if ctx is not None:
            # The handshake runs here, in the connection's own thread, so a
            # client that never completes it cannot block the accept loop.
            self.request.settimeout(15)
            self.request = ctx.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, fmt, *args):
        if self.server.lab.verbose:
            sys.stderr.write("[lab %s] %s\n" % (self.scheme, fmt % args))

    @property
    def lab(self):
        return self.server.lab

    @property
    def scheme(self):
        return "https" if getattr(self.server, "ssl_context", None) else "http"

    def base(self):
        host = self.headers.get("Host", "")
        if not re.fullmatch(r"[A-Za-z0-9.\-:\[\]]+", host):
            host = "%s:%d" % (HOST, self.server.server_address[1])
        return "%s://%s" % (self.scheme, host)

    def do_GET(self):
        self._serve(head=False)

    def do_HEAD(self):
        self._serve(head=True)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(min(length, 1 << 20))
        self._serve(head=False)

    def _serve(self, head):
        self.head = head
        # The request line arrives as Latin-1; clients that send raw UTF-8
        # (instead of percent-encoding) mean UTF-8.
        url = urllib.parse.urlsplit(self.path.encode("latin-1", "replace").decode("utf-8", "replace"))
        path = urllib.parse.unquote(url.path)
        params = {k: v[0] for k, v in urllib.parse.parse_qs(url.query,
                                                             keep_blank_values=True).items()}
        if not path.startswith("/lab/"):
            self.lab.record({"time": time.time(), "scheme": self.scheme, "method": self.command,
                             "path": self.path, "headers": dict(self.headers.items())})
        try:
            self.route(path, params)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, socket.timeout):
            self.close_connection = True

    # -- senders --

    def send_body(self, status, ctype, body, headers=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if not self.head:
            self.wfile.write(body)

    def send_text(self, status, text, ctype="text/plain; charset=utf-8"):
        self.send_body(status, ctype, text.encode("utf-8"))

    def send_json(self, value, status=200):
        self.send_body(status, "application/json",
                       json.dumps(value, ensure_ascii=False, indent=1).encode("utf-8"))

    def send_chunks(self, status, ctype, chunks, headers=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Transfer-Encoding", "chunked")
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.head:
            return
        for c in chunks:
            if c:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(c), c))
        self.wfile.write(b"0\r\n\r\n")

    def send_answer(self, status, ctype, body, headers=None):
        if isinstance(body, (bytes, bytearray)):
            self.send_body(status, ctype, bytes(body), headers)
        else:
            self.send_chunks(status, ctype, body, headers)


    def route(self, path, params):
        for pattern, method in ROUTES:
            m = pattern.fullmatch(path)
            if m:
                return method(self, params, *m.groups())
        # Short Xtream Codes stream address: /USER/PASS/ID[.ext]
        m = re.fullmatch(r"/([^/]+)/([^/]+)/(\d+)(?:\.(\w+))?", path)
        if m and m.group(1) in xtream.ACCOUNTS:
            return self.xtream_stream(params, "live", m.group(1), m.group(2), m.group(3),
                                      m.group(4) or "ts")
        self.send_text(404, "not found: %s\n" % path)

    def index(self, params):
        with open(os.path.join(HERE, "README.md"), encoding="utf-8") as f:
            self.send_text(200, f.read(), "text/markdown; charset=utf-8")

    def lab_info(self, params):
        info = dict(self.lab.addresses)
        info["uptime"] = time.time() - self.lab.started
        info["media"] = {k: v for k, v in self.lab.media.items() if k != "mediaDir"}
        self.send_json(info)

    def lab_requests(self, params):
        with self.lab.requests_lock:
            entries = list(self.lab.requests)
            if params.get("clear") in ("1", "true", "yes"):
                self.lab.requests.clear()
        prefix = params.get("path", "")
        self.send_json([e for e in entries if e["path"].startswith(prefix)])

    def lab_catchup_requests(self, params):
        self.send_json(catchup.requests(params.get("clear") in ("1", "true", "yes")))

    def catchup_address(self, params, path):
        allowed = lambda user, password: xtream.account_kind(user, password) is not None  # noqa: E731
        if not catchup.answer(self, path, params, allowed):
            self.send_text(404, "not found: %s\n" % path)

    def lab_cert(self, params):
        self.send_file(self.lab.media["certFile"], "application/x-pem-file")

    # playlists

    def m3u(self, params, name):
        base = self.base()
        if name == "small":
            return self.send_body(200, M3U_TYPE, content.small_m3u(base).encode("utf-8"))
        if name == "small-noguide":
            return self.send_body(200, M3U_TYPE,
                                  content.small_m3u(base, guide=False).encode("utf-8"))
        if name in ("generated", "large"):
            d = content.LARGE if name == "large" else {"live": 50, "movies": 50, "series": 10,
                                                      "episodes": 6}
            live = _int_param(params, "live", d["live"], 2_000_000)
            movies = _int_param(params, "movies", d["movies"], 2_000_000)
            series = _int_param(params, "series", d["series"], 200_000)
            episodes = _int_param(params, "episodes", d["episodes"], 99)
            guide = params.get("guide", "1") != "0"
            return self.send_chunks(200, M3U_TYPE, content.generated_m3u(
                base, live, movies, series, episodes, guide))
        if name == "posters":
            titles = _int_param(params, "titles", 20000, 2_000_000)
            return self.send_chunks(200, M3U_TYPE, content.posters_m3u(
                base, titles, params.get("posters", "1") != "0"))
        if name == "radio":
            return self.send_body(200, M3U_TYPE, content.radio_m3u(base).encode("utf-8"))
        if name == "empty":
            return self.send_body(200, M3U_TYPE, b"#EXTM3U\n")
        if name == "blank":
            return self.send_body(200, M3U_TYPE, b"")
        if name == "cp1254":
            # ?charset= names another character set in the answer's type,
            # ?charset=none (or empty) none at all.
            charset = params.get("charset", "windows-1254")
            if not re.fullmatch(r"[\w.:-]*", charset):
                return self.send_text(400, "bad charset\n")
            ctype = M3U_TYPE if charset in ("", "none") else M3U_TYPE + "; charset=" + charset
            return self.send_body(200, ctype, _cp1254_m3u(base))
        if name == "crlf-bom":
            return self.send_body(200, M3U_TYPE,
                                  _crlf_bom(content.small_m3u(base)).encode("utf-8"))
        if name == "html":
            return self.send_body(200, "text/html; charset=utf-8", xtream.HTML_PAGE)
        if name == "catchup":
            text = catchup.m3u(base, params.get("mode", ""))
            if text is None:
                return self.send_text(404, "modes: %s\n" % ", ".join(catchup.MODES))
            return self.send_body(200, M3U_TYPE, text.encode("utf-8"))
        if name == "headers":
            return self.send_body(200, M3U_TYPE, guarded.headers_m3u(base).encode("utf-8"))
        if name == "names":
            return self.send_body(200, M3U_TYPE, guarded.names_m3u(base).encode("utf-8"))
        self.send_text(404, "no such playlist\n")

    # guides

    def epg(self, params, name, gz):
        now = time.time()
        # The archive channels' programmes carry the id the vod list asks by.
        archive = {row[3] for row in catchup.archive_channels()}
        if name == "guide":
            chunks = content.xmltv(content.small_guide_channels(), now, catchup_ids=archive)
        elif name == "generated":
            channels = _int_param(params, "channels", 1000, 200_000)
            before = _int_param(params, "before", 6, 24 * 30)
            after = _int_param(params, "after", 50, 24 * 30)
            chunks = content.xmltv(content.generated_guide_channels(channels), now,
                                   before, after)
        elif name == "guide-iso-8859-9":
            chunks = _legacy_guide(content.xmltv(content.small_guide_channels(), now,
                                                 catchup_ids=archive), "iso-8859-9")
            return self.send_guide(chunks, gz, "application/xml")
        elif name == "old":
            chunks = content.xmltv(content.small_guide_channels(), now - 10 * 86400, 6, 24)
        elif name == "sized":
            return self.sized_guide(params, gz)
        elif name == "names":
            chunks = guarded.names_guide(now)
        elif name == "broken":
            chunks = [b'<?xml version="1.0"?>\n<tv><programme start="2024" channel="x">'
                      b"<title>Kapanmayan etiket</tv>\n"]
        else:
            return self.send_text(404, "no such guide\n")
        self.send_guide(chunks, gz)

    def sized_guide(self, params, gz):
        """The small guide padded with an XML comment to exactly ?bytes=N
        bytes, for size limits: the padding makes it large, not the data."""
        guide = b"".join(content.xmltv(content.small_guide_channels(), time.time()))
        head, tail = guide.rsplit(b"</tv>", 1)
        frame = len(head) + len(b"<!--") + len(b"-->") + len(b"</tv>") + len(tail)
        size = _int_param(params, "bytes", 0, 4 << 30)
        if gz or size < frame:
            return self.send_text(400, "bytes must be at least %d (plain only)\n" % frame)
        pad = size - frame

        def chunks():
            yield head + b"<!--"
            left = pad
            block = b" " * (1 << 20)
            while left > 0:
                yield block[:min(left, len(block))]
                left -= len(block)
            yield b"-->" + b"</tv>" + tail

        self.send_response(200)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        if not self.head:
            for c in chunks():
                self.wfile.write(c)

    def send_guide(self, chunks, gz, ctype="application/xml; charset=utf-8"):
        if gz:
            self.send_chunks(200, "application/gzip", content.gzip_stream(chunks))
        else:
            self.send_chunks(200, ctype, chunks)

    # Xtream Codes

    def player_api(self, params):
        host, _, port = self.headers.get("Host", HOST).partition(":")
        answer = xtream.api(params, self.base(), host,
                            port or self.server.server_address[1], self.scheme,
                            time.time())
        if answer.hang:
            return self.wait_for_client_close()
        if answer.delay and self.lab.stop.wait(answer.delay):
            return
        self.send_answer(answer.status, answer.ctype, answer.body)

    def tmdb_search(self, params, kind):
        answer = posters.poster_search(kind, params)
        if answer.delay and self.lab.stop.wait(answer.delay):
            return
        self.send_answer(answer.status, answer.ctype, answer.body, getattr(answer, "headers", None))

    def get_php(self, params):
        answer = xtream.playlist(params, self.base())
        self.send_answer(answer.status, answer.ctype, answer.body)

    def xmltv_php(self, params):
        kind = xtream.account_kind(params.get("username", ""), params.get("password", ""))
        if kind is None:
            return self.send_text(401, "Unauthorized\n")
        if kind == "html":
            return self.send_body(200, "text/html; charset=utf-8", xtream.HTML_PAGE)
        self.send_guide(content.xmltv(xtream.guide_channels(kind), time.time()), False)

    def xtream_stream(self, params, kind, user, password, sid, ext):
        if xtream.account_kind(user, password) is None:
            return self.send_text(401, "Unauthorized\n")
        if kind == "live":
            if ext == "m3u8":
                return self.hls_live(params, sid)
            return self.live_ts(params, sid)
        return self.film(params, sid, ext)

    # media

    def files(self, params, name):
        self.send_file(os.path.join(self.lab.files_dir, os.path.basename(name)))


def _xs(kind):
    return lambda h, p, user, password, sid, ext: h.xtream_stream(p, kind, user, password,
                                                                   sid, ext)


ROUTES = [(re.compile(p), m) for p, m in [
    (r"/", Handler.index),
    (r"/lab/info", Handler.lab_info),
    (r"/lab/requests", Handler.lab_requests),
    (r"/lab/cert\.pem", Handler.lab_cert),
    (r"/lab/catchup-requests", Handler.lab_catchup_requests),
    (r"(/catchup/.+|/timeshift/.+)", Handler.catchup_address),
    (r"/m3u/([\w-]+)\.m3u8?", Handler.m3u),
    (r"/epg/([\w-]+)\.xml(\.gz)?", Handler.epg),
    (r"/player_api\.php", Handler.player_api),
    (r"/xmltv\.php", Handler.xmltv_php),
    (r"/get\.php", Handler.get_php),
    (r"/tmdb/3/search/(movie|tv)", Handler.tmdb_search),
    (r"/tmdb/t/p/(\w+)/([\w.-]+)\.png", Handler.poster),
    (r"/live/([^/]+)/([^/]+)/(\d+)\.(\w+)", _xs("live")),
    (r"/movie/([^/]+)/([^/]+)/(\d+)\.(\w+)", _xs("movie")),
    (r"/series/([^/]+)/([^/]+)/(\d+)\.(\w+)", _xs("series")),
    (r"/stream/live/(\d+)\.ts", Handler.live_ts),
    (r"/stream/hd/(\d+)\.ts", lambda h, p, sid: h.live_ts(p, sid, "hd")),
    (r"/stream/radio/(\d+)\.ts", lambda h, p, sid: h.live_ts(p, sid, "radio")),
    (r"/stream/radio/(\d+)\.aac", lambda h, p, sid: h.live_ts(p, sid, "radio-aac")),
    (r"/hls/live/(\d+)\.m3u8", Handler.hls_live),
    (r"/vod/(ep)?(\d+)\.(\w+)", Handler.vod),
    (r"/media/(.+)", Handler.media_file),
    (r"/logo/([\w.-]+)\.png", Handler.logo),
    (r"/files/(.+)", Handler.files),
    (r"/big/(\d+)\.sha256", Handler.big_digest),
    (r"/big/(\d+)(\.\w+)?", Handler.big),
    (r"/status/(\d{3})", Handler.status),
    (r"/delay/(\d+(?:\.\d+)?)(/.*)", Handler.delay),
    (r"/trickle/(\d+(?:\.\d+)?)(/.*)", Handler.trickle),
    (r"/hang(/headers)?", Handler.hang),
    (r"/cut(/.*)", Handler.cut),
    (r"/stall/(\d+(?:\.\d+)?)(/.*)", Handler.stall),
    (r"/filler/(\d+(?:\.\d+)?)(/.*)", Handler.filler),
    (r"/dies/(\d+(?:\.\d+)?)(/.*)", Handler.dies),
    (r"/html(/.*)?", Handler.html),
    (r"/redirect(/.*)", Handler.redirect),
    (r"/guarded/(agent|cookie)/(.+)", Handler.guarded),
]]


# ----- servers --------------------------------------------------------------------

class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, address, lab, ssl_context=None):
        self.lab = lab
        self.ssl_context = ssl_context
        super().__init__(address, Handler)

    def server_bind(self):
        # Skips the host name look-up of HTTPServer.server_bind.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def handle_error(self, request, client_address):
        if self.lab.verbose:
            super().handle_error(request, client_address)


def _write_files(lab, base):
    """Playlists as local files for file:// loading, in a folder of this
    process only (several labs may share one work folder)."""
    d = os.path.join(lab.work_dir, "files-%d" % os.getpid())
    os.makedirs(d, exist_ok=True)
    small = content.small_m3u(base)
    data = {
        "small.m3u": small.encode("utf-8"),
        "cp1254.m3u": _cp1254_m3u(base),
        "crlf-bom.m3u": _crlf_bom(small).encode("utf-8"),
        "empty.m3u": b"#EXTM3U\n",
        "guide.xml": b"".join(content.xmltv(content.small_guide_channels(), time.time())),
        "guide-iso-8859-9.xml": b"".join(_legacy_guide(
            content.xmltv(content.small_guide_channels(), time.time()), "iso-8859-9")),
    }
    for name, body in data.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(body)
    return d


def _clean_stale_files(work_dir):
    for name in os.listdir(work_dir):
        m = re.fullmatch(r"files-(\d+)", name)
        if not m:
            continue
        try:
            os.kill(int(m.group(1)), 0)
        except ProcessLookupError:
            shutil.rmtree(os.path.join(work_dir, name), ignore_errors=True)
        except PermissionError:
            pass


def _port(value):
    if value in RESERVED_PORTS:
        raise argparse.ArgumentTypeError("port %d is reserved" % value)
    return value


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--work-dir", default=os.environ.get("KORVALA_LAB_DIR", DEFAULT_WORK_DIR),
                    help="folder for certificates, media and run files (default tools/lab/run)")
    ap.add_argument("--http-port", type=lambda v: _port(int(v)), default=0)
    ap.add_argument("--https-port", type=lambda v: _port(int(v)), default=0)
    ap.add_argument("--duration", type=float, default=3600.0,
                    help="seconds until the lab stops by itself (default 3600)")
    ap.add_argument("--stdin-lifetime", action="store_true",
                    help="stop when standard input closes")
    ap.add_argument("--prepare", action="store_true",
                    help="only make certificates and media, then exit")
    ap.add_argument("--verbose", action="store_true", help="log requests to standard error")
    args = ap.parse_args(argv)

    work_dir = os.path.abspath(args.work_dir)
    try:
        info = media.prepare(work_dir)
    except (media.PrepareError, OSError) as e:
        sys.stderr.write("lab: preparation failed: %s\n" % e)
        return 2
    if args.prepare:
        print(json.dumps({"workDir": work_dir, "mediaDir": info["mediaDir"],
                          "certFile": info["certFile"]}), flush=True)
        return 0

    lab = Lab(work_dir, info, args.verbose)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(info["certFile"], info["keyFile"])
    http_server = Server((HOST, args.http_port), lab)
    https_server = Server((HOST, args.https_port), lab, ctx)
    http_port = http_server.server_address[1]
    https_port = https_server.server_address[1]

    _clean_stale_files(work_dir)
    lab.files_dir = _write_files(lab, "http://%s:%d" % (HOST, http_port))
    lab.addresses = {
        "http": "http://%s:%d" % (HOST, http_port),
        "https": "https://%s:%d" % (HOST, https_port),
        "httpsLocalhost": "https://localhost:%d" % https_port,
        "httpPort": http_port,
        "httpsPort": https_port,
        "workDir": work_dir,
        "filesDir": lab.files_dir,
        "certFile": info["certFile"],
        "pid": os.getpid(),
    }

    def stop(*_):
        lab.stop.set()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    for srv in (http_server, https_server):
        threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": 0.2},
                         daemon=True).start()
    if args.stdin_lifetime:
        def watch_stdin():
            try:
                while sys.stdin.buffer.read1(4096):
                    pass
            except (OSError, ValueError):
                pass
            lab.stop.set()
        threading.Thread(target=watch_stdin, daemon=True).start()

    print(json.dumps(lab.addresses), flush=True)
    lab.stop.wait(args.duration)
    lab.stop.set()
    for srv in (http_server, https_server):
        srv.shutdown()
        srv.server_close()
    shutil.rmtree(lab.files_dir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
