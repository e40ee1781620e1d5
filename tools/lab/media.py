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
MEDIA_VERSION = 5

FILM_SECONDS = 40
LIVE_SECONDS = 20
HLS_SEGMENT_SECONDS = 2
# The 720p clip, for measuring software decoding at a broadcast size.
HD_SECONDS = 20
HD_WIDTH, HD_HEIGHT = 1280, 720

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
def _make_hd_clip(ff, tmp):
    _run(ff + ["-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=25:duration=%d" % (HD_WIDTH, HD_HEIGHT, HD_SECONDS),
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=%d" % HD_SECONDS,
               "-vf", "noise=alls=12:allf=t",
               "-c:v", "libx264", "-preset", "veryfast", "-b:v", "2500k", "-maxrate", "3000k",
               "-bufsize", "6000k", "-pix_fmt", "yuv420p", "-g", "50", "-keyint_min", "50",
               "-sc_threshold", "0", "-c:a", "aac", "-b:a", "96k", "-ac", "2",
               "-movflags", "+faststart", "film720.mp4"], cwd=tmp)
    # The same picture as a live channel sends it (MPEG-TS), for the player's
    # HD badge and the multi-view benchmark.
    _run(ff + ["-i", "film720.mp4", "-c", "copy", "-f", "mpegts", "-muxdelay", "0",
               "live720.ts"], cwd=tmp)


def _make_media(tmp):
    ff = ["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"]
    _run(ff + _sources(FILM_SECONDS, 440) + _VIDEO + _AUDIO +
         ["-movflags", "+faststart", "film.mp4"], cwd=tmp)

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
    cmd += _VIDEO + _AUDIO + ["-c:s", "srt"]
    for i, (_, lang, title) in enumerate(subs):
        cmd += ["-metadata:s:s:%d" % i, "language=" + lang,
                "-metadata:s:s:%d" % i, "title=" + title]
    _run(cmd + ["film.mkv"], cwd=tmp)

    _run(ff + _sources(LIVE_SECONDS, 550) + _VIDEO + _AUDIO +
         ["-f", "mpegts", "-muxdelay", "0", "live.ts"], cwd=tmp)

    os.mkdir(os.path.join(tmp, "hls"))
    _run(ff + _sources(LIVE_SECONDS, 330) + _VIDEO + _AUDIO +
         ["-f", "hls", "-hls_time", str(HLS_SEGMENT_SECONDS), "-hls_list_size", "0",
          "-hls_playlist_type", "vod", "-hls_segment_filename", "hls/seg_%03d.ts",
          "hls/index.m3u8"], cwd=tmp)

    _make_hd_clip(ff, tmp)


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
