"""The lab's archive: live channels whose past programmes can be asked for,
playlists naming them in each catch-up form, and the addresses clients asked.

Every archive address answers with the lab's 720p clip as a whole file (so a
player can seek in it, and its marker tells it from the live channel) when its start lies within the archive, and 404 when
it does not; each request is recorded for /lab/catchup-requests."""

import datetime
import os
import re
import threading
import time

import catalogue as cat

# Live channels of the small catalogue that keep an archive, and how far back.
ARCHIVE_IDS = (1001, 1002, 1003, 1011, 1012)
ARCHIVE_DAYS = 3
# The zone the Xtream Codes server reports; its panel reads archive times in it.
SERVER_ZONE = "Europe/Istanbul"
SERVER_OFFSET_HOURS = 3  # Istanbul keeps UTC+3 all year
MODES = ("default", "append", "shift", "flussonic", "xc", "vod")

_requests = []
_lock = threading.Lock()


def archive_channels():
    return [row for row in cat.LIVE if row[0] in ARCHIVE_IDS]


def has_archive(sid):
    return int(sid) in ARCHIVE_IDS


def catchup_id(tvg, start):
    """The catch-up id the guide gives a programme of an archive channel."""
    return "%s-%d" % (tvg, int(start))


def _extinf(name, tvg, attributes):
    return '#EXTINF:-1 tvg-id="%s" tvg-name="%s" group-title="ARŞİV" %s,%s\n' % (
        tvg, name, attributes, name)


def m3u(base, mode):
    """The archive channels in one catch-up form; None for an unknown mode."""
    if mode not in MODES:
        return None
    out = ['#EXTM3U url-tvg="%s/epg/guide.xml" catchup-days="%d"\n' % (base, ARCHIVE_DAYS)]
    for sid, name, _cid, tvg in archive_channels():
        if mode == "default":
            attrs = ('catchup="default" catchup-source="%s/catchup/default/%d.ts?start=${start}'
                     '&end=${end}"' % (base, sid))
            live = "%s/catchup/live/default/%d.ts" % (base, sid)
        elif mode == "append":
            attrs = 'catchup="append" catchup-source="?start={utc}&duration={duration}"'
            live = "%s/catchup/append/%d.ts" % (base, sid)
        elif mode == "shift":
            attrs = 'catchup="shift"'
            live = "%s/catchup/shift/%d.ts" % (base, sid)
        elif mode == "flussonic":
            attrs = 'catchup="flussonic"'
            live = "%s/catchup/flussonic/%d/mpegts" % (base, sid)
        elif mode == "xc":
            # The panel reads its times in its own zone; the list says so.
            attrs = 'catchup="xc" catchup-correction="%d"' % SERVER_OFFSET_HOURS
            live = "%s/live/demo/demo/%d.ts" % (base, sid)
        else:
            attrs = 'catchup="vod" catchup-source="%s/catchup/vod/{catchup-id}.ts"' % base
            live = "%s/catchup/live/vod/%d.ts" % (base, sid)
        out.append(_extinf(name, tvg, attrs))
        out.append(live + "\n")
    return "".join(out)


def _record(mode, sid, start, path, status):
    with _lock:
        _requests.append({"time": time.time(), "mode": mode, "channel": int(sid),
                          "start": int(start), "path": path, "status": status})
        del _requests[:-1000]


def requests(clear=False):
    with _lock:
        out = list(_requests)
        if clear:
            _requests.clear()
    return out


def _within(start, now):
    return now - ARCHIVE_DAYS * 86400 <= start < now


def _panel_start(day):
    """"2026-01-10:20-05" in the server's zone, as Unix seconds."""
    t = datetime.datetime.strptime(day, "%Y-%m-%d:%H-%M")
    zone = datetime.timezone(datetime.timedelta(hours=SERVER_OFFSET_HOURS))
    return int(t.replace(tzinfo=zone).timestamp())


def request_start(path, params):
    """(mode, channel id, start) an archive address asks for, or None when
    the path is no archive address."""
    m = re.fullmatch(r"/catchup/(default|append|shift)/(\d+)\.ts", path)
    if m:
        key = {"default": "start", "append": "start", "shift": "utc"}[m.group(1)]
        value = params.get(key, "")
        if not value.isdigit():
            return None
        return m.group(1), m.group(2), int(value)
    m = re.fullmatch(r"/catchup/flussonic/(\d+)/timeshift_abs-(\d+)\.ts", path)
    if m:
        return "flussonic", m.group(1), int(m.group(2))
    m = re.fullmatch(r"/catchup/vod/([\w.-]+)-(\d+)\.ts", path)
    if m:
        tvg = m.group(1)
        sid = next((row[0] for row in archive_channels() if row[3] == tvg), None)
        return ("vod", sid, int(m.group(2))) if sid else None
    m = re.fullmatch(r"/timeshift/([^/]+)/([^/]+)/(\d+)/(\d{4}-\d\d-\d\d:\d\d-\d\d)/(\d+)\.(ts|m3u8)",
                     path)
    if m:
        try:
            return "xc", m.group(5), _panel_start(m.group(4))
        except ValueError:
            return None
    return None


def answer(handler, path, params, allowed):
    """Serves one archive or archive-list live address; False when the path
    is neither. allowed(user, password) tells whether the panel's own form
    names an account."""
    m = re.fullmatch(r"/catchup/(?:live/\w+|append|shift)/(\d+)\.ts|/catchup/flussonic/(\d+)/mpegts",
                     path)
    if m and not params:
        handler.live_ts(params, m.group(1) or m.group(2))
        return True
    asked = request_start(path, params)
    if asked is None:
        return False
    mode, sid, start = asked
    full = handler.path
    m = re.fullmatch(r"/timeshift/([^/]+)/([^/]+)/.*", path)
    if m and not allowed(m.group(1), m.group(2)):
        handler.send_text(401, "Unauthorized\n")
        return True
    if not has_archive(sid) or not _within(start, time.time()):
        _record(mode, sid, start, full, 404)
        handler.send_text(404, "no archive for this start\n")
        return True
    _record(mode, sid, start, full, 200)
    # The 720p clip, whose marker differs from the live channel's: a picture
    # tells the archive from live.
    handler.send_file(os.path.join(handler.lab.media_dir, handler.lab.media["hd"]["live"]), "video/mp2t")
    return True
