"""Failure routes of the lab: error statuses, late, slow, missing and
truncated answers, HTML where data is expected."""

import re
import select
import socket
import ssl
import time
import urllib.parse

import xtream

MAX_DELAY = 600.0


class FailureRoutes:
    """Mixed into the request handler."""

    def wait_for_client_close(self, limit=None):
        """Sends nothing until the client gives up, the lab stops or the limit
        passes."""
        self.close_connection = True
        self.wfile.flush()
        deadline = None if limit is None else time.time() + limit
        sock = self.connection
        while not self.lab.stop.is_set():
            if deadline is not None and time.time() >= deadline:
                return
            try:
                ready, _, _ = select.select([sock], [], [], 0.25)
                if ready and not sock.recv(4096):
                    return
            except (OSError, ValueError, ssl.SSLError):
                return

    def status(self, params, code):
        code = int(code)
        if not 200 <= code <= 599 or code in (204, 304):
            return self.send_text(400, "unsupported status\n")
        self.send_text(code, "HTTP %d from the lab\n" % code)

    def delay(self, params, seconds, rest):
        if self.lab.stop.wait(min(float(seconds), MAX_DELAY)):
            return
        self.route(rest, params)

    def trickle(self, params, seconds, rest):
        """Serves rest with its body spread evenly over the given seconds."""
        head, body = self.capture(rest, params)
        real = self.wfile
        real.write(head + b"\r\n\r\n")
        real.flush()
        total = min(float(seconds), MAX_DELAY)
        pieces = max(1, min(len(body), int(total * 10)))
        size = -(-len(body) // pieces) if body else 0
        for i in range(pieces):
            if self.lab.stop.wait(total / pieces):
                return
            real.write(body[i * size:(i + 1) * size])
            real.flush()

    def hang(self, params, part):
        if part == "/headers":
            self.send_response(200)
            self.send_header("Content-Type", "audio/x-mpegurl")
            self.send_header("Content-Length", "100000")
            self.end_headers()
        self.wait_for_client_close()

    def cut(self, params, rest):
        """Announces the whole body, sends half of it and closes."""
        head, body = self.capture(rest, params)
        if re.search(rb"(?i)\r\nTransfer-Encoding: chunked", head):
            body = _dechunk(body)
        head = re.sub(rb"(?i)\r\n(Transfer-Encoding|Content-Length|Connection): [^\r]*", b"",
                      head)
        self.wfile.write(head + b"\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                         % len(body))
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        self.close_connection = True
        shut(self.connection)

    def stall(self, params, seconds, rest):
        """Serves rest (a live stream) for the given seconds, then holds the
        connection open sending nothing, as a server that hangs mid-stream."""
        if self._serve_for(float(seconds), rest, params):
            self.wait_for_client_close()

    def dies(self, params, seconds, rest):
        """Serves rest (a live stream) for the given seconds, then closes the
        connection: a server that drops its viewers every few seconds."""
        self._serve_for(float(seconds), rest, params)
        self.close_connection = True
        shut(self.connection)

    def filler(self, params, seconds, rest):
        """Serves rest (an MPEG-TS live stream) for the given seconds, then
        keeps sending null packets: bytes arrive, so no time limit ends the
        transfer, but no picture ever comes again."""
        if not self._serve_for(float(seconds), rest, params):
            return
        self.close_connection = True
        null_packet = b"\x47\x1f\xff\x10" + b"\xff" * 184
        piece = null_packet * 87  # about 16 KiB
        try:
            while not self.lab.stop.wait(0.1):
                self.wfile.write(piece)
                self.wfile.flush()
        except OSError:
            return

    def _serve_for(self, seconds, rest, params):
        """Runs the route for rest until it has written for the given seconds;
        True when it was cut there (the client is still listening)."""
        real = self.wfile
        self.wfile = _Until(real, time.time() + min(seconds, MAX_DELAY))
        try:
            self.route(rest, params)
        except _TimeUp:
            return True
        except OSError:
            return False
        finally:
            self.wfile = real
        return False

    def capture(self, rest, params):
        """Runs the route for rest into memory; returns (head, body)."""
        real = self.wfile
        buf = _Capture()
        self.wfile = buf
        try:
            self.route(rest, params)
        finally:
            self.wfile = real
        head, _, body = bytes(buf.data).partition(b"\r\n\r\n")
        return head, body

    def html(self, params, rest):
        self.send_body(200, "text/html; charset=utf-8", xtream.HTML_PAGE)

    def redirect(self, params, rest):
        query = urllib.parse.urlsplit(self.path).query
        # ?to=ADDRESS sends the client to any address (another host, scheme).
        target = params["to"] if params.get("to") else rest + ("?" + query if query else "")
        self.send_response(302)
        self.send_header("Location", target)
        self.send_header("Content-Length", "0")
        self.end_headers()


class _TimeUp(Exception):
    pass


class _Until:
    """Passes writes through until a moment, then stops the route."""

    def __init__(self, real, deadline):
        self.real = real
        self.deadline = deadline

    def write(self, b):
        if time.time() >= self.deadline:
            self.real.flush()
            raise _TimeUp()
        return self.real.write(b)

    def flush(self):
        self.real.flush()


class _Capture:
    """Stands in for the socket while a response is built in memory; endless
    answers (live streams) are cut off at the limit."""

    LIMIT = 32 * 1024 * 1024

    def __init__(self):
        self.data = bytearray()

    def write(self, b):
        if len(self.data) + len(b) > self.LIMIT:
            raise BrokenPipeError("response too large to hold")
        self.data += b

    def flush(self):
        pass


def shut(connection):
    """Ends the connection at once, as a server that stops mid-body does."""
    try:
        connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


def _dechunk(body):
    out = bytearray()
    while body:
        line, _, rest = body.partition(b"\r\n")
        n = int(line.split(b";")[0] or b"0", 16)
        if n == 0:
            break
        out += rest[:n]
        body = rest[n + 2:]
    return bytes(out)
