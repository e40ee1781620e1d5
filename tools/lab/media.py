"""Certificates and media files of the lab, made once per work folder.

Everything here is written below the work folder. A lock file serialises
preparation, so several lab processes starting at once share one result.
"""

import fcntl
import json
import os
import shutil
import subprocess
import tempfile

# Bump when the generated files change, so old work folders are refreshed.
MEDIA_VERSION = 6

FILM_SECONDS = 40
LIVE_SECONDS = 20
HLS_SEGMENT_SECONDS = 2
# The 720p clip, for measuring software decoding at a broadcast size.
HD_SECONDS = 20
HD_WIDTH, HD_HEIGHT = 1280, 720

# Every picture carries a marker a test can read from a screenshot: a red
# band along the top, a blue one along the bottom (pure colours survive
# x264 at these settings and any scaling), and a row of six cells at the
# left, 40 to 54 % down: a white guard, four code cells (white 1, black 0)
# and a black guard. The fractions below are of the picture's width and
# height; tests/support/picture_check.cpp reads the same layout. Each file
# has its own code, listed in the manifest ("codes"), so a test can tell
# which stream it is looking at. Every code has two cells of each colour:
# no single misread cell turns one into another.
MARKER_BAND = 0.10
MARKER_CELLS_LEFT, MARKER_CELL_WIDTH = 0.04, 0.06
MARKER_CELLS_TOP, MARKER_CELLS_HEIGHT = 0.40, 0.14
CODES = {
    "film.mp4": "1001",
    "film.mkv": "1010",
    "live.ts": "1100",
    "hls/index.m3u8": "0110",
    "film720.mp4": "0101",
    "live720.ts": "0011",
}

# The radio channels: sound only, looped like the live clip.
RADIO_SECONDS = 20

SUBTITLES = [
    ("tur", "Türkçe", [
        "Merhaba, bu Türkçe altyazının {n}. satırı.",
        "Çağrı şöyle dedi: “Işıkları söndür.”",
        "Gözlüğünü unutma, ağabey!",
    ]),
    ("eng", "English", [
        "Hello, this is English subtitle line {n}.",
        "Call said: \"Turn off the lights.\"",
        "Don't forget your glasses, brother!",
    ]),
]


class PrepareError(RuntimeError):
    pass


def _run(cmd, cwd=None):
    proc = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    if proc.returncode != 0:
        tail = proc.stderr.decode("utf-8", "replace")[-1500:]
        raise PrepareError("%s failed (%d):\n%s" % (cmd[0], proc.returncode, tail))


def _srt_time(seconds):
    return "%02d:%02d:%02d,000" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def _write_srt(path, lines):
    cues = []
    for i, start in enumerate(range(1, FILM_SECONDS - 2, 4)):
        text = lines[i % len(lines)].format(n=i + 1)
        cues.append("%d\n%s --> %s\n%s\n" % (i + 1, _srt_time(start),
                                             _srt_time(start + 3), text))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(cues))


def _marker(code):
    """The drawbox filters that paint the marker with this code."""
    def box(x, y, w, h, colour):
        return "drawbox=x=iw*%g:y=ih*%g:w=iw*%g:h=ih*%g:color=%s:t=fill" % (x, y, w, h, colour)
    cells = "1" + code + "0"
    filters = ["format=yuv420p",
               box(0, 0, 1, MARKER_BAND, "red"),
               box(0, 1 - MARKER_BAND, 1, MARKER_BAND, "blue")]
    for i, bit in enumerate(cells):
        filters.append(box(MARKER_CELLS_LEFT + i * MARKER_CELL_WIDTH, MARKER_CELLS_TOP,
                           MARKER_CELL_WIDTH, MARKER_CELLS_HEIGHT,
                           "white" if bit == "1" else "black"))
    return ",".join(filters)


def _sources(seconds, freq):
    return ["-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=%d" % seconds,
            "-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=44100:duration=%d" % (freq, seconds)]


# Key frames every segment length keep HLS segments equally long, which the
# sliding live window relies on.
_VIDEO = ["-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-crf", "32",
          "-pix_fmt", "yuv420p", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0",
          "-force_key_frames", "expr:gte(t,n_forced*%d)" % HLS_SEGMENT_SECONDS]
_AUDIO = ["-c:a", "aac", "-b:a", "48k", "-ac", "2"]


# 720p at the rate of a broadcast HD channel: H.264 High with B-frames, 2.5
# Mbit/s. Film grain keeps the encoder from squeezing the test picture far
# below that rate, so decoding does the work a real channel asks for.
def _make_hd_clip(ff, tmp, name, extra):
    _run(ff + ["-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=25:duration=%d" % (HD_WIDTH, HD_HEIGHT, HD_SECONDS),
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=%d" % HD_SECONDS,
               "-vf", "noise=alls=12:allf=t," + _marker(CODES[name]),
               "-c:v", "libx264", "-preset", "veryfast", "-b:v", "2500k", "-maxrate", "3000k",
               "-bufsize", "6000k", "-pix_fmt", "yuv420p", "-g", "50", "-keyint_min", "50",
               "-sc_threshold", "0", "-c:a", "aac", "-b:a", "96k", "-ac", "2"] + extra + [name],
         cwd=tmp)


def _make_media(tmp):
    ff = ["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"]
    _run(ff + _sources(FILM_SECONDS, 440) + ["-vf", _marker(CODES["film.mp4"])] + _VIDEO +
         _AUDIO + ["-movflags", "+faststart", "film.mp4"], cwd=tmp)

    subs = []
    for lang, title, lines in SUBTITLES:
        name = "sub_%s.srt" % lang
        _write_srt(os.path.join(tmp, name), lines)
        subs.append((name, lang, title))
    cmd = ff + _sources(FILM_SECONDS, 660)
    for name, _, _ in subs:
        cmd += ["-i", name]
    cmd += ["-map", "0:v", "-map", "1:a"]
    for i in range(len(subs)):
        cmd += ["-map", "%d:s" % (i + 2)]
    cmd += ["-vf", _marker(CODES["film.mkv"])] + _VIDEO + _AUDIO + ["-c:s", "srt"]
    for i, (_, lang, title) in enumerate(subs):
        cmd += ["-metadata:s:s:%d" % i, "language=" + lang,
                "-metadata:s:s:%d" % i, "title=" + title]
    _run(cmd + ["film.mkv"], cwd=tmp)

    _run(ff + _sources(LIVE_SECONDS, 550) + ["-vf", _marker(CODES["live.ts"])] + _VIDEO +
         _AUDIO + ["-f", "mpegts", "-muxdelay", "0", "live.ts"], cwd=tmp)

    os.mkdir(os.path.join(tmp, "hls"))
    _run(ff + _sources(LIVE_SECONDS, 330) + ["-vf", _marker(CODES["hls/index.m3u8"])] +
         _VIDEO + _AUDIO +
         ["-f", "hls", "-hls_time", str(HLS_SEGMENT_SECONDS), "-hls_list_size", "0",
          "-hls_playlist_type", "vod", "-hls_segment_filename", "hls/seg_%03d.ts",
          "hls/index.m3u8"], cwd=tmp)

    _make_hd_clip(ff, tmp, "film720.mp4", ["-movflags", "+faststart"])
    # The same kind of picture as a live channel sends it (MPEG-TS), for the
    # player's HD badge and the multi-view benchmark; encoded again rather
    # than copied, so that it carries a code of its own.
    _make_hd_clip(ff, tmp, "live720.ts", ["-f", "mpegts", "-muxdelay", "0"])

    # Sound only: a tone that rises and falls once a second, so a listener
    # hears it is alive. MPEG-TS, as radio channels of IPTV panels send it,
    # and plain ADTS AAC, as internet radio sends it.
    tone = "aevalsrc=0.4*sin(2*PI*500*t-150*cos(2*PI*t)):s=44100:d=%d" % RADIO_SECONDS
    _run(ff + ["-f", "lavfi", "-i", tone] + _AUDIO +
         ["-f", "mpegts", "-muxdelay", "0", "radio.ts"], cwd=tmp)
    _run(ff + ["-f", "lavfi", "-i", tone] + _AUDIO + ["-f", "adts", "radio.aac"], cwd=tmp)


def _hls_segments(media_dir):
    segs = []
    duration = None
    with open(os.path.join(media_dir, "hls", "index.m3u8"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("#EXTINF:"):
                duration = float(line[8:].split(",")[0])
            elif line and not line.startswith("#"):
                segs.append({"file": line, "duration": duration})
    return segs


def _make_certificate(tmp):
    _run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256",
          "-days", "3650", "-subj", "/CN=127.0.0.1/O=Korvala Lab",
          "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
          "-keyout", "key.pem", "-out", "cert.pem"], cwd=tmp)


def _manifest_ok(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f).get("version") == MEDIA_VERSION
    except (OSError, ValueError):
        return False


def prepare(work_dir):
    """Makes sure certs/ and media/ exist in work_dir; returns the media manifest."""
    os.makedirs(work_dir, exist_ok=True)
    media_dir = os.path.join(work_dir, "media")
    cert_dir = os.path.join(work_dir, "certs")
    manifest = os.path.join(media_dir, "manifest.json")
    with open(os.path.join(work_dir, ".prepare.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        # Half-made folders of a preparation that was killed; nobody else can
        # be preparing while the lock is held.
        for name in os.listdir(work_dir):
            if name.startswith(("certs.", "media.")):
                shutil.rmtree(os.path.join(work_dir, name), ignore_errors=True)
        if not os.path.exists(os.path.join(cert_dir, "cert.pem")):
            tmp = tempfile.mkdtemp(prefix="certs.", dir=work_dir)
            try:
                _make_certificate(tmp)
                shutil.rmtree(cert_dir, ignore_errors=True)
                os.rename(tmp, cert_dir)
            finally:
                shutil.rmtree(tmp, ignore_errors=True)
        if not _manifest_ok(manifest):
            tmp = tempfile.mkdtemp(prefix="media.", dir=work_dir)
            os.chmod(tmp, 0o755)
            try:
                _make_media(tmp)
                info = {
                    "version": MEDIA_VERSION,
                    "filmSeconds": FILM_SECONDS,
                    "liveSeconds": LIVE_SECONDS,
                    "hlsSegments": _hls_segments(tmp),
                    "hd": {"file": "film720.mp4", "seconds": HD_SECONDS,
                           "width": HD_WIDTH, "height": HD_HEIGHT, "live": "live720.ts"},
                    "subtitles": [{"language": l, "title": t} for l, t, _ in SUBTITLES],
                    "codes": CODES,
                    "radio": {"seconds": RADIO_SECONDS, "ts": "radio.ts", "aac": "radio.aac"},
                }
                with open(os.path.join(tmp, "manifest.json"), "w", encoding="utf-8") as f:
                    json.dump(info, f, indent=1)
                shutil.rmtree(media_dir, ignore_errors=True)
                os.rename(tmp, media_dir)
            finally:
                shutil.rmtree(tmp, ignore_errors=True)
    with open(manifest, encoding="utf-8") as f:
        info = json.load(f)
    info["mediaDir"] = media_dir
    info["certFile"] = os.path.join(cert_dir, "cert.pem")
    info["keyFile"] = os.path.join(cert_dir, "key.pem")
    return info
