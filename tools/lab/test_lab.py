#!/usr/bin/env python3
"""Checks of what the lab serves: media tracks, catalogue shapes, guide times,
the Xtream Codes accounts and the lab's own lifetime.

    KORVALA_LAB_DIR=/tmp/lab python3 tools/lab/test_lab.py
"""

import sys

sys.dont_write_bytecode = True

import ctypes  # noqa: E402
import ctypes.util  # noqa: E402
import gzip  # noqa: E402
import hashlib  # noqa: E402
import http.client  # noqa: E402
import json  # noqa: E402
import os  # noqa: E402
import re  # noqa: E402
import socket  # noqa: E402
import ssl  # noqa: E402
import subprocess  # noqa: E402
import time  # noqa: E402
import unittest  # noqa: E402
import urllib.error  # noqa: E402
import urllib.parse  # noqa: E402
import urllib.request  # noqa: E402
from datetime import datetime, timedelta, timezone  # noqa: E402
from xml.etree import ElementTree  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import media  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
LAB = os.path.join(HERE, "lab.py")
WORK_DIR = os.environ.get("KORVALA_LAB_DIR", os.path.join(HERE, "run"))


def start_lab(*extra):
    proc = subprocess.Popen([sys.executable, LAB, "--work-dir", WORK_DIR] + list(extra),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    line = proc.stdout.readline()
    if not line:
        proc.kill()
        raise RuntimeError("the lab printed no address line")
    return proc, json.loads(line)


def xmltv_time(text):
    parts = text.split()
    dt = datetime.strptime(parts[0][:14], "%Y%m%d%H%M%S").replace(tzinfo=timezone.utc)
    if len(parts) > 1:
        off = parts[1].replace(":", "")
        sign = -1 if off[0] == "-" else 1
        dt -= sign * timedelta(hours=int(off[1:3]), minutes=int(off[3:5]))
    return dt


class Mpv:
    """Just enough of libmpv, through ctypes, to open a stream headless."""

    FILE_LOADED, END_FILE = 8, 7

    @classmethod
    def open_or_skip(cls, test):
        try:
            lib = ctypes.CDLL(ctypes.util.find_library("mpv") or "libmpv.so.2")
        except OSError:
            test.skipTest("libmpv is not installed")
        return cls(lib)

    def __init__(self, lib):
        c = ctypes
        lib.mpv_create.restype = c.c_void_p
        lib.mpv_set_option_string.argtypes = [c.c_void_p, c.c_char_p, c.c_char_p]
        lib.mpv_initialize.argtypes = [c.c_void_p]
        lib.mpv_command.argtypes = [c.c_void_p, c.POINTER(c.c_char_p)]
        lib.mpv_get_property_string.argtypes = [c.c_void_p, c.c_char_p]
        lib.mpv_get_property_string.restype = c.c_void_p
        lib.mpv_free.argtypes = [c.c_void_p]
        lib.mpv_wait_event.argtypes = [c.c_void_p, c.c_double]
        lib.mpv_wait_event.restype = c.POINTER(c.c_int)
        lib.mpv_terminate_destroy.argtypes = [c.c_void_p]
        self.lib = lib
        self.h = lib.mpv_create()
        for k, v in (("vo", "null"), ("ao", "null"), ("ytdl", "no"), ("network-timeout", "10")):
            lib.mpv_set_option_string(self.h, k.encode(), v.encode())
        lib.mpv_initialize(self.h)

    def command(self, *args):
        arr = (ctypes.c_char_p * (len(args) + 1))(*[a.encode() for a in args], None)
        return self.lib.mpv_command(self.h, arr)

    def prop(self, name):
        p = self.lib.mpv_get_property_string(self.h, name.encode())
        if not p:
            return None
        value = ctypes.cast(p, ctypes.c_char_p).value.decode("utf-8")
        self.lib.mpv_free(p)
        return value

    def load(self, url, limit=30):
        if self.prop("path") is not None:
            # Let the previous file's end-of-file event go by first.
            self.command("stop")
            self.wait_event(self.END_FILE, 10)
        self.command("loadfile", url)
        return self.wait_event(self.FILE_LOADED, limit)

    def wait_event(self, wanted, limit):
        """True when wanted arrives before an end of file or the limit."""
        deadline = time.time() + limit
        while time.time() < deadline:
            event = self.lib.mpv_wait_event(self.h, 0.2)[0]
            if event == wanted:
                return True
            if event == self.END_FILE:
                return False
        return False

    def wait_for(self, condition, limit=20):
        deadline = time.time() + limit
        while time.time() < deadline:
            if condition():
                return True
            self.lib.mpv_wait_event(self.h, 0.2)
        return False

    def close(self):
        self.lib.mpv_terminate_destroy(self.h)


class LabTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.proc, cls.info = start_lab("--stdin-lifetime")
        cls.http = cls.info["http"]
        cls.ctx = ssl.create_default_context(cafile=cls.info["certFile"])

    @classmethod
    def tearDownClass(cls):
        cls.proc.stdin.close()
        cls.proc.wait(30)
        cls.proc.stdout.close()

    def get(self, path, base=None, headers=None):
        req = urllib.request.Request((base or self.http) + path, headers=headers or {})
        try:
            with urllib.request.urlopen(req, timeout=30, context=self.ctx) as r:
                return r.status, r.headers, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.headers, e.read()

    def get_json(self, path):
        status, _, body = self.get(path)
        self.assertEqual(status, 200, path)
        return json.loads(body)

    def api(self, user, password, action=None, **params):
        q = "/player_api.php?username=%s&password=%s" % (user, password)
        if action:
            q += "&action=" + action
        for k, v in params.items():
            q += "&%s=%s" % (k, v)
        return self.get_json(q)

    # media

    def probe(self, name):
        path = os.path.join(WORK_DIR, "media", name)
        out = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                              "format=format_name,duration:stream=codec_type,width,height"
                              ":stream_tags=language,title",
                              "-of", "json", path], stdout=subprocess.PIPE, check=True)
        return json.loads(out.stdout)

    def test_media_tracks_and_durations(self):
        mkv = self.probe("film.mkv")
        subs = [s["tags"] for s in mkv["streams"] if s["codec_type"] == "subtitle"]
        self.assertEqual([s["language"] for s in subs], ["tur", "eng"])
        self.assertEqual([s["title"] for s in subs], ["Türkçe", "English"])
        for name, seconds, size in (("film.mkv", 40, (320, 180)), ("film.mp4", 40, (320, 180)),
                                    ("film720.mp4", 20, (1280, 720))):
            probed = self.probe(name)
            self.assertAlmostEqual(float(probed["format"]["duration"]), seconds, delta=0.5, msg=name)
            video = [(s["width"], s["height"]) for s in probed["streams"] if s["codec_type"] == "video"]
            self.assertEqual(video, [size], name)
            self.assertIn("audio", [s["codec_type"] for s in probed["streams"]], name)
        self.assertEqual(self.probe("live.ts")["format"]["format_name"], "mpegts")
        hd_live = self.probe("live720.ts")
        self.assertEqual(hd_live["format"]["format_name"], "mpegts")
        self.assertEqual([(s["width"], s["height"]) for s in hd_live["streams"]
                          if s["codec_type"] == "video"], [(1280, 720)])

    def manifest(self):
        with open(os.path.join(WORK_DIR, "media", "manifest.json"), encoding="utf-8") as f:
            return json.load(f)

    def frame(self, name, width, height, at=1):
        """One decoded picture of a media file as RGB rows."""
        out = subprocess.run(["ffmpeg", "-v", "error", "-i", os.path.join(WORK_DIR, "media", name),
                              "-ss", str(at), "-frames:v", "1",
                              "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                             stdout=subprocess.PIPE, check=True).stdout
        self.assertEqual(len(out), width * height * 3, name)
        return lambda x, y: tuple(out[(int(y * height) * width + int(x * width)) * 3:][:3])

    def test_every_picture_carries_its_marker(self):
        codes = self.manifest()["codes"]
        self.assertEqual(len(set(codes.values())), len(codes))
        for name, size in (("film.mp4", (320, 180)), ("film.mkv", (320, 180)),
                           ("live.ts", (320, 180)), ("hls/seg_003.ts", (320, 180)),
                           ("film720.mp4", (1280, 720)), ("live720.ts", (1280, 720))):
            pixel = self.frame(name, *size)
            for x in (0.02, 0.5, 0.98):
                r, g, b = pixel(x, media.MARKER_BAND / 2)
                self.assertTrue(r > 200 and g < 60 and b < 60, (name, "top", x, (r, g, b)))
                r, g, b = pixel(x, 1 - media.MARKER_BAND / 2)
                self.assertTrue(b > 200 and r < 60 and g < 60, (name, "bottom", x, (r, g, b)))
            cells = ""
            for i in range(6):
                r, g, b = pixel(media.MARKER_CELLS_LEFT + (i + 0.5) * media.MARKER_CELL_WIDTH,
                                media.MARKER_CELLS_TOP + media.MARKER_CELLS_HEIGHT / 2)
                self.assertTrue(min(r, g, b) > 200 or max(r, g, b) < 50, (name, i, (r, g, b)))
                cells += "1" if r > 128 else "0"
            key = "hls/index.m3u8" if name.startswith("hls/") else name
            self.assertEqual(cells, "1" + codes[key] + "0", name)

    def test_radio_is_sound_only_and_endless(self):
        for name in ("radio.ts", "radio.aac"):
            self.assertEqual([s["codec_type"] for s in self.probe(name)["streams"]], ["audio"], name)
        _, headers, body = self.get("/m3u/radio.m3u")
        text = body.decode("utf-8")
        self.assertEqual(text.count("#EXTINF"), 2)
        self.assertEqual(text.count('tvg-logo="%s/logo/radio-' % self.http), 2)
        addresses = [line for line in text.splitlines() if line and not line.startswith("#")]
        self.assertEqual(addresses, [self.http + "/stream/radio/1.ts",
                                     self.http + "/stream/radio/2.aac"])
        for address, ctype, name in ((addresses[0], "video/mp2t", "radio.ts"),
                                     (addresses[1], "audio/aac", "radio.aac")):
            with urllib.request.urlopen(address + "?speed=50", timeout=30) as r:
                self.assertEqual(r.headers["Content-Type"], ctype)
                clip = os.path.getsize(os.path.join(WORK_DIR, "media", name))
                got = 0
                while got <= clip:  # more than one pass over the clip
                    chunk = r.read(65536)
                    self.assertTrue(chunk)
                    got += len(chunk)

    def test_hls_live_window_slides_with_the_clock(self):
        status, headers, body = self.get("/hls/live/1001.m3u8")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "application/vnd.apple.mpegurl")
        text = body.decode()
        seq = int(re.search(r"#EXT-X-MEDIA-SEQUENCE:(\d+)", text).group(1))
        self.assertAlmostEqual(seq, time.time() // 2 - 4, delta=2)
        self.assertNotIn("#EXT-X-ENDLIST", text)
        segments = [line for line in text.splitlines() if line and not line.startswith("#")]
        self.assertEqual(len(segments), 5)
        for seg in segments:
            status, headers, data = self.get(seg)
            self.assertEqual(status, 200, seg)
            self.assertEqual(headers["Content-Type"], "video/mp2t")
            self.assertEqual(data[0], 0x47)  # TS sync byte

    def test_endless_live_stream_keeps_sending(self):
        req = urllib.request.Request(self.http + "/stream/live/1002.ts?speed=50")
        with urllib.request.urlopen(req, timeout=30) as r:
            self.assertEqual(r.headers["Content-Type"], "video/mp2t")
            clip = os.path.getsize(os.path.join(WORK_DIR, "media", "live.ts"))
            got = 0
            while got <= clip:  # more than one pass over the clip
                chunk = r.read(65536)
                self.assertTrue(chunk)
                got += len(chunk)

    def test_stalled_and_filler_streams(self):
        # Both play the live stream for a second, then: the stall sends
        # nothing while it keeps the connection; the filler keeps sending
        # MPEG-TS null packets.
        for route, silent in (("/stall/1", True), ("/filler/1", False)):
            with urllib.request.urlopen(self.http + route + "/stream/live/1.ts", timeout=3) as r:
                self.assertEqual(r.headers["Content-Type"], "video/mp2t")
                self.assertTrue(r.read1(65536))
                if silent:
                    with self.assertRaises(OSError):  # a read time-out
                        while True:
                            self.assertTrue(r.read1(65536))
                else:
                    nulls = 0
                    while nulls < 500:
                        nulls += r.read1(65536).count(b"\x47\x1f\xff\x10")

    # playlists

    def test_playlists(self):
        _, _, small = self.get("/m3u/small.m3u")
        small = small.decode("utf-8")
        entries = small.count("#EXTINF")
        self.assertEqual(entries, 27 + 15 + 60)
        self.assertTrue(small.startswith('#EXTM3U url-tvg="%s/epg/guide.xml"' % self.http))
        self.assertIn("#EXTVLCOPT:http-user-agent=", small)
        self.assertIn("Kuruluş Osman Sezon 1 Bölüm 2", small)
        self.assertIn("Dark S01E03 - ", small)

        _, _, crlf = self.get("/m3u/crlf-bom.m3u")
        cleaned = crlf.decode("utf-8").lstrip("\ufeff").replace("\u200e", "").replace("\u200f", "")
        self.assertEqual(cleaned.replace("\r\n", "\n"), small)

        _, headers, cp = self.get("/m3u/cp1254.m3u")
        with self.assertRaises(UnicodeDecodeError):
            cp.decode("utf-8")
        self.assertIn("Şampiyonlar", cp.decode("cp1254"))
        self.assertEqual(headers["Content-Type"], "audio/x-mpegurl; charset=windows-1254")
        self.assertIn('url-tvg="%s/epg/guide-iso-8859-9.xml"' % self.http, cp.decode("cp1254"))
        for charset, ctype in (("none", "audio/x-mpegurl"), ("", "audio/x-mpegurl"),
                               ("iso-8859-9", "audio/x-mpegurl; charset=iso-8859-9")):
            _, headers, same = self.get("/m3u/cp1254.m3u?charset=" + charset)
            self.assertEqual((headers["Content-Type"], same), (ctype, cp))
        self.assertEqual(self.get("/m3u/cp1254.m3u?charset=a%0d%0ab")[0], 400)

        _, _, gen = self.get("/m3u/generated.m3u?live=7&movies=5&series=3&episodes=4")
        gen = gen.decode("utf-8")
        self.assertEqual(gen.count("#EXTINF"), 7 + 5 + 3 * 4)
        _, _, again = self.get("/m3u/generated.m3u?live=7&movies=5&series=3&episodes=4")
        self.assertEqual(again.decode("utf-8"), gen)

        self.assertEqual(self.get("/m3u/empty.m3u")[2], b"#EXTM3U\n")
        self.assertEqual(self.get("/m3u/blank.m3u")[2], b"")

    def test_poster_playlist(self):
        _, headers, body = self.get("/m3u/posters.m3u")
        text = body.decode("utf-8")
        self.assertEqual(text.count("#EXTINF"), 20000)
        _, _, body = self.get("/m3u/posters.m3u?titles=500")
        items = re.findall(r'tvg-logo="([^"]*)" group-title="([^"]*)",(.*)\n(\S+)\n',
                           body.decode("utf-8"))
        self.assertEqual(len(items), 500)
        self.assertEqual({group for _, group, _, _ in items}, {"Afişli Filmler"})
        # Distinct titles even once the year is taken off, as the browser shows them.
        self.assertEqual(len({re.sub(r" \(\d{4}\)$", "", name) for _, _, name, _ in items}), 500)
        self.assertEqual(len({logo for logo, _, _, _ in items}), 500)
        pictures = set()
        for logo, _, _, url in items[:3]:
            status, headers, png = self.get(logo[len(self.http):])
            self.assertEqual((status, headers["Content-Type"]), (200, "image/png"))
            self.assertTrue(png.startswith(b"\x89PNG"))
            pictures.add(png)
            self.assertEqual(self.get(url[len(self.http):], headers={"Range": "bytes=0-9"})[0], 206)
        self.assertEqual(len(pictures), 3)

    def test_live_groups_do_not_read_as_on_demand(self):
        # M3U readers take a category holding one of these words for films or
        # series, so live channels of the lab's own playlists must avoid them.
        vod_words = re.compile(r"(film|movie|dizi|series|vod|sinema|cinema|belgesel|boxset|yesilcam)")
        fold = str.maketrans("ıİşŞğĞçÇöÖüÜ", "iisSgGcCoOuU")
        for path in ("/m3u/small.m3u", "/m3u/generated.m3u?live=200&movies=0&series=0"):
            text = self.get(path)[2].decode("utf-8")
            for group, url in re.findall(r'group-title="([^"]*)",.*\n(?:#.*\n)*(\S+)', text):
                if "/stream/live/" in url or "/hls/live/" in url:
                    self.assertIsNone(vod_words.search(group.translate(fold).lower()), group)

    def test_account_as_playlist(self):
        _, _, body = self.get("/get.php?username=demo&password=demo&type=m3u_plus&output=m3u8")
        text = body.decode("utf-8")
        self.assertEqual(text.count("#EXTINF"), 27 + 15 + 60)
        self.assertIn("/live/demo/demo/1001.m3u8\n", text)
        self.assertIn("/movie/demo/demo/2004.mp4\n", text)  # no container_extension
        urls = [line for line in text.splitlines() if line.startswith("http")]
        for url in urls[::20]:
            path = url[len(self.http):]
            status = self.get(path)[0] if not path.endswith(".ts") else 200
            self.assertEqual(status, 200, url)
        self.assertEqual(self.get("/get.php?username=demo&password=wrong")[0], 401)

    def test_https_answers_name_the_host_asked(self):
        _, _, body = self.get("/m3u/small.m3u", base=self.info["httpsLocalhost"])
        self.assertIn(b'url-tvg="%s/epg/guide.xml"' % self.info["httpsLocalhost"].encode(), body)

    # guides

    def test_guide_covers_the_hours_around_now(self):
        for _ in range(2):  # the guide moves on at every half hour
            _, _, plain = self.get("/epg/guide.xml")
            _, _, packed = self.get("/epg/guide.xml.gz")
            if gzip.decompress(packed) == plain:
                break
        self.assertEqual(gzip.decompress(packed), plain)
        root = ElementTree.fromstring(plain)
        now = datetime.now(timezone.utc)
        _, _, small = self.get("/m3u/small.m3u")
        tvg_ids = set(re.findall(r'tvg-id="([^"]+)"', small.decode()))
        by_channel = {}
        for p in root.iter("programme"):
            by_channel.setdefault(p.get("channel"), []).append(
                (xmltv_time(p.get("start")), xmltv_time(p.get("stop")), p.findtext("title")))
        self.assertEqual(set(by_channel), tvg_ids)
        offsets = {p.get("start").partition(" ")[2] for p in root.iter("programme")}
        self.assertEqual(offsets, {"+0300", "+0000", "", "+01:00"})
        for channel, progs in by_channel.items():
            starts = [s for s, _, _ in progs]
            self.assertLessEqual(min(starts), now - timedelta(hours=3), channel)
            self.assertGreaterEqual(max(e for _, e, _ in progs), now + timedelta(hours=48), channel)
            self.assertTrue(any(s <= now < e for s, e, _ in progs), channel)
            for (_, e1, _), (s2, _, _) in zip(progs, progs[1:]):
                self.assertEqual(e1, s2, channel)  # no gaps, no overlaps
            self.assertTrue(all(t for _, _, t in progs))

    def test_archive(self):
        # The guide names the archive channels' programmes by channel and start;
        # the vod list asks by that id, inside the archive only.
        _, _, guide = self.get("/epg/guide.xml")
        ids = re.findall(rb'channel="([^"]+)" catchup-id="([^"]+)"', guide)
        self.assertTrue(ids)
        self.assertEqual({c for c, _ in ids}, {b"trt1.tr", b"kanald.tr", b"showtv.tr", b"cnnturk.tr",
                                               b"haberturk.tr"})
        now = int(time.time())
        past = [i for _, i in ids if now - 3 * 86400 <= int(i.rsplit(b"-", 1)[1]) < now]
        status, _, _ = self.get("/catchup/vod/%s.ts" % past[0].decode())
        self.assertEqual(status, 200)
        status, _, _ = self.get("/catchup/vod/trt1.tr-%d.ts" % (now - 4 * 86400))
        self.assertEqual(status, 404)
        status, _, _ = self.get("/catchup/vod/ntv.tr-%d.ts" % (now - 3600))
        self.assertEqual(status, 404)
        _, _, seen = self.get("/lab/catchup-requests?clear=1")
        self.assertEqual([r["status"] for r in json.loads(seen)][-2:], [200, 404])
        _, _, live = self.get("/player_api.php?username=demo&password=demo&action=get_live_streams")
        archive = {s["stream_id"]: s["tv_archive_duration"] for s in json.loads(live) if s["tv_archive"]}
        self.assertEqual(archive, {1001: 3, 1002: 3, 1003: 3, 1011: 3, 1012: 3})

    def test_iso_8859_9_guide(self):
        for _ in range(2):  # the guide moves on at every half hour
            _, _, plain = self.get("/epg/guide.xml")
            _, headers, legacy = self.get("/epg/guide-iso-8859-9.xml")
            _, _, packed = self.get("/epg/guide-iso-8859-9.xml.gz")
            if gzip.decompress(packed) == legacy:
                break
        self.assertEqual(gzip.decompress(packed), legacy)
        self.assertEqual(headers["Content-Type"], "application/xml")
        self.assertTrue(legacy.startswith(b'<?xml version="1.0" encoding="ISO-8859-9"?>'))
        with self.assertRaises(UnicodeDecodeError):
            legacy.decode("utf-8")
        # The same programmes as the UTF-8 guide, as an XML reader sees them.
        self.assertEqual(ElementTree.tostring(ElementTree.fromstring(legacy), encoding="unicode"),
                         ElementTree.tostring(ElementTree.fromstring(plain), encoding="unicode"))
        self.assertIn("Şampiyonlar Ligi Özetleri", legacy.decode("iso-8859-9"))

    def test_sized_guide(self):
        for size in (400000, 52428801):
            status, headers, body = self.get("/epg/sized.xml?bytes=%d" % size)
            self.assertEqual(status, 200)
            self.assertEqual(len(body), size)
            self.assertEqual(int(headers["Content-Length"]), size)
            root = ElementTree.fromstring(body)
            self.assertTrue(root.findall("programme"))
        self.assertEqual(self.get("/epg/sized.xml?bytes=10")[0], 400)

    def test_big_files(self):
        size = 3 * 1024 * 1024 + 5
        status, headers, body = self.get("/big/%d.mkv" % size)
        self.assertEqual((status, int(headers["Content-Length"]), len(body)), (200, size, size))
        self.assertEqual(headers["Content-Type"], "video/x-matroska")
        digest = self.get("/big/%d.sha256" % size)[2].decode().strip()
        self.assertEqual(hashlib.sha256(body).hexdigest(), digest)
        self.assertNotEqual(body[:1 << 20], body[1 << 20:2 << 20])  # each MiB stamped
        # Ranges, no declared length, a cut, a stall.
        status, headers, part = self.get("/big/%d" % size, headers={"Range": "bytes=1048570-1048585"})
        self.assertEqual((status, part), (206, body[1048570:1048586]))
        self.assertEqual(headers["Content-Range"], "bytes 1048570-1048585/%d" % size)
        self.assertEqual(self.get("/big/10", headers={"Range": "bytes=20-"})[0], 416)
        status, headers, whole = self.get("/big/%d?nolength=1" % size)
        self.assertEqual((status, whole), (200, body))
        self.assertIsNone(headers["Content-Length"])
        with self.assertRaises(http.client.IncompleteRead) as cut:
            self.get("/big/%d?cut=1000" % size)
        self.assertEqual(len(cut.exception.partial), 1000)
        with self.assertRaises(socket.timeout):
            urllib.request.urlopen(self.http + "/big/%d?stall=10" % size, timeout=1).read()

    def test_broken_and_old_guides(self):
        with self.assertRaises(ElementTree.ParseError):
            ElementTree.fromstring(self.get("/epg/broken.xml")[2])
        root = ElementTree.fromstring(self.get("/epg/old.xml")[2])
        limit = datetime.now(timezone.utc) - timedelta(hours=3)
        self.assertTrue(all(xmltv_time(p.get("stop")) < limit for p in root.iter("programme")))

    # Xtream Codes

    def test_small_account(self):
        login = self.api("demo", "demo")
        self.assertEqual(login["user_info"]["auth"], 1)
        cats = self.api("demo", "demo", "get_series_categories")
        self.assertEqual([c["category_name"] for c in cats],
                         ["Yabancı Diziler", "Yerli Diziler", "Anime"])
        films = self.api("demo", "demo", "get_vod_streams")
        self.assertTrue(any("container_extension" not in f for f in films))
        self.assertTrue(any(f.get("container_extension") == "mkv" for f in films))
        series = self.api("demo", "demo", "get_series")
        self.assertEqual(len(series), 12)
        for s in series:
            info = self.api("demo", "demo", "get_series_info", series_id=s["series_id"])
            self.assertIsInstance(info["episodes"], dict)
            self.assertTrue(info["episodes"])
            for season, eps in info["episodes"].items():
                self.assertTrue(season.isdigit())
                for ep in eps:
                    status, headers, _ = self.get("/series/demo/demo/%s.%s" % (
                        ep["id"], ep.get("container_extension", "mp4")))
                    self.assertEqual(status, 200)

    def test_accounts(self):
        self.assertEqual(self.api("demo", "wrong"), {"user_info": {"auth": 0}})
        self.assertEqual(self.api("kolon", "gizli")["user_info"]["auth"], 1)
        self.assertEqual(self.api("kolon", "gizli:::sifre")["user_info"]["auth"], 1)
        self.assertEqual(self.api("arti", "gizli+sifre"), {"user_info": {"auth": 0}})
        self.assertEqual(self.api("arti", "gizli%2Bsifre")["user_info"]["auth"], 1)
        self.assertNotIn("user_info", self.api("noinfo", "noinfo"))
        self.assertIsNone(self.api("nullinfo", "nullinfo")["user_info"])
        self.assertIsInstance(self.api("badcats", "badcats", "get_live_categories"), dict)
        self.assertEqual(self.api("empty", "empty", "get_live_streams"), [])
        status, headers, body = self.get("/player_api.php?username=html&password=html")
        self.assertTrue(headers["Content-Type"].startswith("text/html"))
        self.assertEqual(self.get("/player_api.php?username=denied&password=denied")[0], 401)
        for user, ctype in (("panel", "text/html; charset=UTF-8"), ("oldpanel", "text/html")):
            _, headers, body = self.get("/player_api.php?username=%s&password=%s"
                                        "&action=get_live_categories" % (user, user))
            self.assertEqual(headers["Content-Type"], ctype)
            self.assertIn("ÇOCUK", [c["category_name"] for c in json.loads(body)])
        # The small catalogue in Windows-1254: the demo account's answers,
        # with Turkish letters that are not UTF-8 on the wire.
        for action, params in (("get_live_categories", {}), ("get_vod_streams", {}),
                               ("get_series_info", {"series_id": 3007})):
            query = "".join("&%s=%s" % item for item in params.items())
            _, headers, body = self.get("/player_api.php?username=cp1254&password=cp1254&action="
                                        + action + query)
            self.assertEqual(headers["Content-Type"], "application/json; charset=windows-1254")
            self.assertRaises(UnicodeDecodeError, body.decode, "utf-8")
            self.assertEqual(json.loads(body.decode("cp1254")), self.api("demo", "demo", action, **params))
        self.assertEqual(self.get("/movie/demo/wrong/2001.mp4")[0], 401)

    def test_quirks_account(self):
        live = self.api("quirks", "quirks", "get_live_streams")
        self.assertTrue(all(isinstance(item["category_id"], int) for item in live[:-1]))
        cats = self.api("quirks", "quirks", "get_live_categories")
        self.assertTrue(all(isinstance(c["category_id"], int) for c in cats))
        self.assertEqual(self.get("/player_api.php?username=quirks&password=quirks"
                                  "&action=get_vod_streams")[0], 500)
        self.assertEqual(self.get("/player_api.php?username=quirks&password=quirks"
                                  "&action=get_series_info&series_id=3001")[0], 500)
        self.assertEqual(self.api("quirks", "quirks", "get_series_info",
                                  series_id=3002)["episodes"], [])

    def test_large_account(self):
        self.assertEqual(len(self.api("big", "big", "get_live_streams")), 20000)
        films = self.api("big", "big", "get_vod_streams")
        self.assertEqual(len(films), 20000)
        self.assertEqual(len({f["stream_id"] for f in films}), 20000)
        series = self.api("big", "big", "get_series")
        self.assertEqual(len(series), 500)
        last = self.api("big", "big", "get_series_info", series_id=series[-1]["series_id"])
        self.assertTrue(last["episodes"])
        self.assertEqual(self.api("bigslow", "bigslow", "get_series"), series)

    # posters

    def test_poster_search(self):
        def search(kind, title, key="k"):
            q = urllib.parse.urlencode({"api_key": key, "query": title, "include_adult": "false",
                                        "language": "tr"})
            status, _, body = self.get("/tmdb/3/search/%s?%s" % (kind, q))
            return status, json.loads(body)

        status, found = search("movie", "Kış Uykusu")
        self.assertEqual(status, 200)
        self.assertEqual(found["results"][0]["title"], "Kış Uykusu")
        path = found["results"][0]["poster_path"]
        self.assertEqual(search("movie", "Kış Uykusu")[1]["results"][0]["poster_path"], path)
        status, headers, png = self.get("/tmdb/t/p/w500" + path)
        self.assertEqual((status, headers["Content-Type"]), (200, "image/png"))
        self.assertTrue(png.startswith(b"\x89PNG"))
        self.assertEqual(search("tv", "Bilinmeyen Dizi")[1]["results"], [])
        self.assertIsNone(search("tv", "Afişsiz Dizi")[1]["results"][0]["poster_path"])
        self.assertEqual(search("tv", "Dark", key="")[0], 401)

    def test_poster_failures(self):
        def raw(title, key="k"):
            q = urllib.parse.urlencode({"api_key": key, "query": title})
            return self.get("/tmdb/3/search/movie?" + q)

        self.assertEqual(raw("Dark", key="wrong-key")[0], 401)
        status, headers, _ = raw("KotaBir Film")
        self.assertEqual((status, headers["Retry-After"]), (429, "1"))
        self.assertEqual(raw("KotaBir Film")[0], 200)  # once only
        self.assertEqual(raw("KotaHep Film")[0], 429)
        self.assertEqual(raw("KotaHep Film")[0], 429)
        self.assertEqual(raw("KotaUzun Film")[1]["Retry-After"], "60")
        self.assertEqual(raw("Çöken Film")[0], 500)
        status, _, body = raw("Bozuk Film")
        self.assertEqual(status, 200)
        self.assertRaises(ValueError, json.loads, body)
        status, headers, _ = raw("Sayfa Film")
        self.assertEqual((status, headers["Content-Type"].split(";")[0]), (200, "text/html"))
        paths = {t: json.loads(raw(t)[2])["results"][0]["poster_path"]
                 for t in ("Eğik Film", "Sayısal Film", "Boşyol Film")}
        self.assertFalse(paths["Eğik Film"].startswith("/"))
        self.assertIsInstance(paths["Sayısal Film"], int)
        self.assertEqual(paths["Boşyol Film"], "")
        started = time.time()
        self.assertEqual(raw("Yavaş Film")[0], 200)
        self.assertGreaterEqual(time.time() - started, 2.9)
        seen = json.loads(self.get("/lab/requests?path=/tmdb/3/search/movie")[2])
        self.assertGreaterEqual(len(seen), 13)

    # the player library

    def test_player_library_opens_lab_media(self):
        player = Mpv.open_or_skip(self)
        try:
            self.assertTrue(player.load(self.http + "/movie/demo/demo/2002.mkv"))
            self.assertAlmostEqual(float(player.prop("duration")), 40, delta=0.5)
            subs = [(player.prop("track-list/%d/lang" % i), player.prop("track-list/%d/title" % i))
                    for i in range(int(player.prop("track-list/count")))
                    if player.prop("track-list/%d/type" % i) == "sub"]
            self.assertEqual(subs, [("tur", "Türkçe"), ("eng", "English")])
            player.command("seek", "30", "absolute")
            self.assertTrue(player.wait_for(lambda: float(player.prop("time-pos") or 0) >= 30))
            ranges = [r for r in self.recorded("/movie/demo/demo/2002.mkv")
                      if "Range" in r["headers"]]
            self.assertTrue(ranges)  # the library seeks with ranges

            # The live window: playback goes on across playlist reloads. (The
            # library's duration for it is a guess from the first packets.)
            self.assertTrue(player.load(self.http + "/live/demo/demo/1001.m3u8"))
            # Three seconds played in all: the window wraps round the clip with a
            # discontinuity, where the library's position starts again.
            played = {"last": None, "total": 0.0}

            def advanced():
                pos = float(player.prop("time-pos") or 0)
                if played["last"] is not None and 0 < pos - played["last"] < 2:
                    played["total"] += pos - played["last"]
                played["last"] = pos
                return played["total"] > 3
            self.assertTrue(player.wait_for(advanced, limit=60))
            self.assertGreaterEqual(len(self.recorded("/live/demo/demo/1001.m3u8")), 2)

            # An archive address: a whole file, played from its start and seekable.
            start = int(time.time()) // 60 * 60 - 3600
            self.assertTrue(player.load(self.http + "/catchup/shift/1001.ts?utc=%d&lutc=%d"
                                        % (start, start + 3600)))
            self.assertAlmostEqual(float(player.prop("duration")), 20, delta=1)
            self.assertEqual(player.prop("width"), "1280")  # the 720p clip, not the live one
            self.assertLess(float(player.prop("time-pos") or 0), 1)
            player.command("seek", "12", "absolute")
            self.assertTrue(player.wait_for(lambda: float(player.prop("time-pos") or 0) >= 12))

            # A radio channel: sound, and no picture.
            self.assertTrue(player.load(self.http + "/stream/radio/3.ts"))
            kinds = [player.prop("track-list/%d/type" % i)
                     for i in range(int(player.prop("track-list/count")))]
            self.assertEqual(kinds, ["audio"])
        finally:
            player.close()

    def recorded(self, prefix):
        return json.loads(self.get("/lab/requests?path=" + urllib.parse.quote(prefix))[2])

    # lifetime

    def test_stops_by_itself_and_tidies_up(self):
        proc, info = start_lab("--duration", "0.5")
        self.assertEqual(proc.wait(30), 0)
        proc.stdin.close()
        proc.stdout.close()
        self.assertFalse(os.path.exists(info["filesDir"]))

        proc, info = start_lab("--stdin-lifetime")
        proc.stdin.close()
        self.assertEqual(proc.wait(30), 0)
        proc.stdout.close()
        self.assertFalse(os.path.exists(info["filesDir"]))


if __name__ == "__main__":
    unittest.main()
