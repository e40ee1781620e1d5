"""Text of the lab's playlists, guides and Xtream Codes answers.

Every function yields bytes in pieces, so large catalogues stream to the
client without being held in memory whole.
"""

import datetime
import json
import zlib
from xml.sax.saxutils import escape, quoteattr

import catalogue as cat

FIRST_LIVE = 100000
FIRST_FILM = 200000
FIRST_SERIES = 300000

LARGE = {"live": 20000, "movies": 20000, "series": 500, "episodes": 10}


def chunked(parts, size=256 * 1024):
    """Joins small text pieces into larger byte chunks."""
    buf = []
    n = 0
    for p in parts:
        b = p.encode("utf-8") if isinstance(p, str) else p
        buf.append(b)
        n += len(b)
        if n >= size:
            yield b"".join(buf)
            buf, n = [], 0
    if buf:
        yield b"".join(buf)


def gzip_stream(chunks):
    comp = zlib.compressobj(6, zlib.DEFLATED, 31)
    for c in chunks:
        out = comp.compress(c)
        if out:
            yield out
    yield comp.flush()


# ----- M3U --------------------------------------------------------------------

def _extinf(name, group, logo, tvg_id="", tvg_name=None):
    attrs = []
    if tvg_id:
        attrs.append('tvg-id="%s"' % tvg_id)
    attrs.append('tvg-name="%s"' % (name if tvg_name is None else tvg_name))
    if logo:
        attrs.append('tvg-logo="%s"' % logo)
    attrs.append('group-title="%s"' % group)
    return "#EXTINF:-1 %s,%s\n" % (" ".join(attrs), name)


def small_m3u(base, guide=True):
    """The demo playlist: live channels, films and series episodes whose
    addresses point at the lab's own media."""
    out = []
    if guide:
        out.append('#EXTM3U url-tvg="%s/epg/guide.xml" x-tvg-url="%s/epg/guide.xml.gz"\n'
                   % (base, base))
    else:
        out.append("#EXTM3U\n")
    for sid, name, cid, tvg in cat.LIVE:
        group = cat.M3U_LIVE_GROUP.get(cid) or cat.category_name(cat.LIVE_CATEGORIES, cid)
        out.append(_extinf(name, group, "%s/logo/live-%d.png" % (base, sid), tvg))
        if sid % 2:
            out.append("#EXTVLCOPT:http-user-agent=Mozilla/5.0 (Korvala Lab)\n")
        if sid % 3 == 0:
            out.append("#EXTVLCOPT:http-referrer=%s/\n" % base)
        if sid in cat.HLS_LIVE:
            out.append("%s/hls/live/%d.m3u8\n" % (base, sid))
        else:
            out.append("%s/stream/live/%d.ts\n" % (base, sid))
    for sid, name, cid, ext, _rating in cat.VOD:
        group = cat.category_name(cat.VOD_CATEGORIES, cid)
        out.append(_extinf(name, group, "%s/logo/film-%d.png" % (base, sid)))
        out.append("%s/vod/%d.%s\n" % (base, sid, ext or "mp4"))
    for series in cat.SERIES:
        sid, sname, cid = series[0], series[1], series[2]
        group = cat.category_name(cat.SERIES_CATEGORIES, cid)
        for season, ep, eid, title, ext in cat.small_episodes(series):
            if cid == "21" and ep % 2 == 0:
                # Turkish panels often spell the episode out.
                name = "%s Sezon %d Bölüm %d" % (sname, season, ep)
            else:
                name = "%s S%02dE%02d" % (sname, season, ep)
                if title:
                    name += " - " + title
            out.append(_extinf(name, group, "%s/logo/series-%d.png" % (base, sid)))
            out.append("#EXTGRP:%s\n" % group)
            out.append("%s/vod/ep%d.%s\n" % (base, eid, ext or "mkv"))
    return "".join(out)


def radio_m3u(base):
    """Two live radio channels: sound only, looped like the live clip."""
    return "".join([
        "#EXTM3U\n",
        _extinf("Korvala Radyo", "RADYO", "%s/logo/radio-1.png" % base),
        "%s/stream/radio/1.ts\n" % base,
        _extinf("Lab FM", "RADYO", "%s/logo/radio-2.png" % base),
        "%s/stream/radio/2.aac\n" % base,
    ])


def generated_m3u(base, live, movies, series, episodes, guide=True):
    return chunked(_generated_m3u_lines(base, live, movies, series, episodes, guide))


def _generated_m3u_lines(base, live, movies, series, episodes, guide):
    if guide:
        yield '#EXTM3U url-tvg="%s/epg/generated.xml?channels=%d"\n' % (base, min(live, 2000))
    else:
        yield "#EXTM3U\n"
    for i in range(live):
        sid = FIRST_LIVE + i
        name = cat.gen_live_name(i)
        # "belgesel" in an M3U category marks films; live channels avoid it.
        group = cat.gen_category("live", i % 60, 60).replace("BELGESEL", "DOĞA")
        yield _extinf(name, group,
                      "%s/logo/live-%d.png" % (base, sid), cat.gen_guide_id(i))
        yield "%s/stream/live/%d.ts\n" % (base, sid)
    for i in range(movies):
        sid = FIRST_FILM + i
        yield _extinf(cat.gen_film_name(i), "Film: " + cat.gen_category("vod", i % 40, 40),
                      "%s/logo/film-%d.png" % (base, sid))
        yield "%s/vod/%d.%s\n" % (base, sid, "mkv" if i % 3 == 0 else "mp4")
    for i in range(series):
        sid = FIRST_SERIES + i
        sname = cat.gen_series_name(i)
        group = cat.gen_category("series", i % 20, 20)
        for e in range(episodes):
            season, ep = 1 + e // 10, 1 + e % 10
            yield _extinf("%s S%02dE%02d" % (sname, season, ep), group,
                          "%s/logo/series-%d.png" % (base, sid))
            yield "%s/vod/ep%d.mkv\n" % (base, cat.episode_id(sid, season, ep))


POSTER_CATEGORY = "Afişli Filmler"
FIRST_POSTER_FILM = 400000


def posters_m3u(base, titles, with_posters=True):
    """One film category of distinct titles, each with its own poster address
    (a small PNG the lab draws from the name), for scrolling a poster grid;
    without posters, for the poster look-up to find them."""
    return chunked(_posters_m3u_lines(base, titles, with_posters))


def _posters_m3u_lines(base, titles, with_posters):
    yield "#EXTM3U\n"
    for i in range(titles):
        sid = FIRST_POSTER_FILM + i
        yield _extinf(cat.gen_film_name(i), POSTER_CATEGORY,
                      "%s/tmdb/t/p/w185/poster-%d.png" % (base, sid) if with_posters else "")
        yield "%s/vod/%d.mp4\n" % (base, sid)


# ----- XMLTV ------------------------------------------------------------------

# Offsets used in turn per channel, so guides mix local and UTC times.
_OFFSETS = [180, 0, None, 60]
_DURATIONS = [30, 60, 45, 90, 60, 30, 120]


def _xmltv_time(ts, offset_minutes):
    if offset_minutes is None:
        dt = datetime.datetime.fromtimestamp(ts, datetime.timezone.utc)
        return dt.strftime("%Y%m%d%H%M%S")
    tz = datetime.timezone(datetime.timedelta(minutes=offset_minutes))
    dt = datetime.datetime.fromtimestamp(ts, tz)
    sign = "+" if offset_minutes >= 0 else "-"
    off = abs(offset_minutes)
    text = "%s%02d%02d" % (sign, off // 60, off % 60)
    if offset_minutes == 60:
        text = text[:3] + ":" + text[3:]  # "+01:00", a form some feeds use
    return dt.strftime("%Y%m%d%H%M%S") + " " + text


def guide_window(now, hours_before=6, hours_after=50):
    anchor = int(now // 1800 * 1800)
    return anchor - hours_before * 3600, anchor + hours_after * 3600


def xmltv(channels, now, hours_before=6, hours_after=50, catchup_ids=()):
    """channels: list of (guide id, display name, programme titles). The
    programmes of the guide ids in catchup_ids carry a catchup-id that names
    the channel and the start ("trt1.tr-1768075200")."""
    return chunked(_xmltv_parts(channels, now, hours_before, hours_after, catchup_ids))


def _xmltv_parts(channels, now, hours_before, hours_after, catchup_ids=()):
    start, end = guide_window(now, hours_before, hours_after)
    yield ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE tv SYSTEM "xmltv.dtd">\n'
           '<tv generator-info-name="Korvala Lab">\n')
    for gid, name, _titles in channels:
        yield ('  <channel id=%s><display-name lang="tr">%s</display-name></channel>\n'
               % (quoteattr(gid), escape(name)))
    for c, (gid, name, titles) in enumerate(channels):
        offset = _OFFSETS[c % len(_OFFSETS)]
        t = start
        n = c
        while t < end:
            dur = _DURATIONS[n % len(_DURATIONS)] * 60
            title = titles[n % len(titles)]
            archive = (' catchup-id="%s-%d"' % (escape(gid), t)) if gid in catchup_ids else ""
            yield ('  <programme start="%s" stop="%s" channel=%s%s>\n'
                   '    <title lang="tr">%s</title>\n'
                   % (_xmltv_time(t, offset), _xmltv_time(t + dur, offset), quoteattr(gid),
                      archive, escape(title)))
            # Every third programme has no description, as in real feeds.
            if n % 3:
                yield ('    <desc lang="tr">%s &amp; özet: %s kanalında bölüm %d.</desc>\n'
                       % (escape(title), escape(name), n))
            yield "  </programme>\n"
            t += dur
            n += 1
    yield "</tv>\n"


def small_guide_channels():
    return [(tvg, name, cat.PROGRAMMES[cid]) for _sid, name, cid, tvg in cat.LIVE]


_GEN_TITLES = ["Haberler", "Film Kuşağı", "Belgesel Saati", "Spor Özetleri", "Dizi Tekrarı",
               "Sabah Programı", "Müzik & Video", "Gece Sohbetleri"]


def generated_guide_channels(count):
    return [(cat.gen_guide_id(i), cat.gen_live_name(i), _GEN_TITLES) for i in range(count)]


# ----- Xtream Codes -----------------------------------------------------------

def dumps(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def json_array(items):
    """Streams a JSON array from an iterator of values."""
    def parts():
        yield "["
        first = True
        for item in items:
            yield dumps(item) if first else "," + dumps(item)
            first = False
        yield "]"
    return chunked(parts())


def login(user, password, host, port, scheme, now):
    return {
        "user_info": {
            "username": user, "password": password, "message": "Korvala Lab'a hoş geldiniz",
            "auth": 1, "status": "Active", "exp_date": str(int(now) + 365 * 86400),
            "is_trial": "0", "active_cons": "0", "created_at": "1700000000",
            "max_connections": "2", "allowed_output_formats": ["m3u8", "ts", "rtmp"],
        },
        "server_info": {
            "url": host, "port": str(port), "https_port": str(port),
            "server_protocol": scheme, "rtmp_port": "1935", "timezone": "Europe/Istanbul",
            "timestamp_now": int(now),
            "time_now": datetime.datetime.fromtimestamp(now).strftime("%Y-%m-%d %H:%M:%S"),
            "process": True,
        },
    }


def categories(pairs):
    return [{"category_id": cid, "category_name": name, "parent_id": 0} for cid, name in pairs]


def live_item(num, sid, name, cat_id, tvg, logo):
    return {"num": num, "name": name, "stream_type": "live", "stream_id": sid,
            "stream_icon": logo, "epg_channel_id": tvg, "added": "1700000000",
            "is_adult": "0", "category_id": cat_id, "category_ids": [],
            "custom_sid": "", "tv_archive": 0, "direct_source": "", "tv_archive_duration": 0}


def vod_item(num, sid, name, cat_id, ext, rating, logo):
    item = {"num": num, "name": name, "title": name, "stream_type": "movie", "stream_id": sid,
            "stream_icon": logo, "rating": rating, "rating_5based": round(float(rating) / 2, 1),
            "added": "1700000000", "is_adult": "0", "category_id": cat_id,
            "category_ids": [], "custom_sid": "", "direct_source": ""}
    if ext:
        item["container_extension"] = ext
    return item


def series_item(num, sid, name, cat_id, cover):
    return {"num": num, "name": name, "series_id": sid, "cover": cover,
            "plot": "%s: Korvala Lab örnek dizisi." % name, "cast": "", "director": "",
            "genre": "Dram", "releaseDate": "2020-01-01", "last_modified": "1700000000",
            "rating": "8", "rating_5based": 4, "backdrop_path": [], "youtube_trailer": "",
            "episode_run_time": "40", "category_id": cat_id, "category_ids": []}


def episode_item(eid, season, ep, title, ext, cover):
    item = {"id": str(eid), "episode_num": ep, "title": title, "added": "1700000000",
            "season": season, "custom_sid": "", "direct_source": "",
            "info": {"duration_secs": 40, "duration": "00:00:40", "movie_image": cover,
                     "plot": "", "rating": 0}}
    if ext:
        item["container_extension"] = ext
    return item


def series_info(sid, name, cat_id, cover, episodes):
    """episodes: iterable of (season, episode, id, title, extension)."""
    seasons = {}
    for season, ep, eid, title, ext in episodes:
        seasons.setdefault(str(season), []).append(episode_item(eid, season, ep, title, ext, cover))
    return {
        "seasons": [{"season_number": int(k), "name": "Sezon %s" % k, "episode_count": len(v),
                     "cover": cover} for k, v in seasons.items()],
        "info": {"name": name, "cover": cover, "plot": "", "genre": "Dram",
                 "category_id": cat_id, "episode_run_time": "40"},
        "episodes": seasons,
    }
