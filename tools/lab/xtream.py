"""The lab's Xtream Codes accounts: which user names exist, what each
answers, and which stream addresses they may open."""

import codecs

import catalogue as cat
import catchup
import content

HTML_PAGE = (b"<!DOCTYPE html>\n<html><head><title>Bak\xc4\xb1m</title></head>"
             b"<body><h1>Sunucu bak\xc4\xb1mda</h1><p>L\xc3\xbctfen daha sonra tekrar deneyin."
             b"</p></body></html>\n")

# user name -> (password, kind). Kinds are described in README.md.
ACCOUNTS = {
    "demo": ("demo", "small"),
    "big": ("big", "large"),
    "kolon": ("gizli:::sifre", "small"),
    "noinfo": ("noinfo", "noinfo"),
    "nullinfo": ("nullinfo", "nullinfo"),
    "html": ("html", "html"),
    "badcats": ("badcats", "badcats"),
    "quirks": ("quirks", "quirks"),
    "empty": ("empty", "empty"),
    "slow": ("slow", "slow"),
    "bigslow": ("bigslow", "bigslow"),
    "arti": ("gizli+sifre", "small"),
    "panel": ("panel", "panel"),
    "oldpanel": ("oldpanel", "oldpanel"),
    "cp1254": ("cp1254", "cp1254"),
    "stall": ("stall", "stall"),
    "denied": ("denied", "denied"),
}

SLOW_SECONDS = 2.0
# The large catalogue at a pace where a loading view can be watched: lists
# take half a second, each series' episodes a twentieth.
BIGSLOW_LIST_SECONDS = 0.5
BIGSLOW_EPISODES_SECONDS = 0.05


class Answer:
    """What the server sends: a status, a type and a body (bytes or an
    iterator of bytes), or hang=True for an answer that never comes."""

    def __init__(self, status=200, ctype="application/json", body=b"", delay=0.0, hang=False):
        self.status = status
        self.ctype = ctype
        self.body = body
        self.delay = delay
        self.hang = hang


def recoded(body, encoding):
    """UTF-8 answer bytes, whole or streamed, in another character set."""
    if isinstance(body, (bytes, bytearray)):
        return bytes(body).decode("utf-8").encode(encoding)
    decoder = codecs.getincrementaldecoder("utf-8")()

    def pieces():
        for chunk in body:
            yield decoder.decode(chunk).encode(encoding)
        yield decoder.decode(b"", final=True).encode(encoding)
    return pieces()


def json_answer(value, status=200):
    return Answer(status, "application/json", content.dumps(value).encode("utf-8"))


def _stream(items):
    return Answer(200, "application/json", content.json_array(items))


def account_kind(user, password):
    """The kind of the account these credentials open, or None."""
    entry = ACCOUNTS.get(user)
    if entry is None:
        return None
    real, kind = entry
    # Profile addresses split at ":::", so a client may send only the part of
    # the password before the first one; both forms reach the account.
    if password == real or (":::" in real and password == real.split(":::")[0]):
        return kind
    return None


def _logo(base, kind, sid):
    return "%s/logo/%s-%d.png" % (base, kind, sid)


# ----- small catalogue ---------------------------------------------------------

def _small_live(base, numeric_ids=False):
    for n, (sid, name, cid, tvg) in enumerate(cat.LIVE, 1):
        item = content.live_item(n, sid, name, int(cid) if numeric_ids else cid, tvg,
                                 _logo(base, "live", sid))
        if catchup.has_archive(sid):
            item["tv_archive"] = 1
            item["tv_archive_duration"] = catchup.ARCHIVE_DAYS
        yield item


def _small_vod(base):
    for n, (sid, name, cid, ext, rating) in enumerate(cat.VOD, 1):
        yield content.vod_item(n, sid, name, cid, ext, rating, _logo(base, "film", sid))


def _small_series(base):
    for n, (sid, name, cid, _s, _e) in enumerate(cat.SERIES, 1):
        yield content.series_item(n, sid, name, cid, _logo(base, "series", sid))


def _small_series_info(base, series_id):
    for series in cat.SERIES:
        if str(series[0]) == series_id:
            sid, name, cid = series[0], series[1], series[2]
            return content.series_info(sid, name, cid, _logo(base, "series", sid),
                                       cat.small_episodes(series))
    return None


# ----- large catalogue ---------------------------------------------------------

def _large_live(base):
    for i in range(content.LARGE["live"]):
        sid = content.FIRST_LIVE + i
        yield content.live_item(i + 1, sid, cat.gen_live_name(i), str(1 + i % 60),
                                cat.gen_guide_id(i), _logo(base, "live", sid))


def _large_vod(base):
    for i in range(content.LARGE["movies"]):
        sid = content.FIRST_FILM + i
        ext = [None, "mp4", "mkv"][i % 3]
        yield content.vod_item(i + 1, sid, cat.gen_film_name(i), str(101 + i % 40), ext,
                               "%.1f" % (5 + i % 50 / 10), _logo(base, "film", sid))


def _large_series(base):
    for i in range(content.LARGE["series"]):
        sid = content.FIRST_SERIES + i
        yield content.series_item(i + 1, sid, cat.gen_series_name(i), str(201 + i % 20),
                                  _logo(base, "series", sid))


def _large_series_info(base, series_id):
    try:
        i = int(series_id) - content.FIRST_SERIES
    except ValueError:
        return None
    if not 0 <= i < content.LARGE["series"]:
        return None
    sid = content.FIRST_SERIES + i
    seasons, per_season = cat.gen_series_shape(i)
    eps = ((s, e, cat.episode_id(sid, s, e), "Bölüm %d" % e, "mkv" if e % 2 else None)
           for s in range(1, seasons + 1) for e in range(1, per_season + 1))
    return content.series_info(sid, cat.gen_series_name(i), str(201 + i % 20),
                               _logo(base, "series", sid), eps)


def _large_categories(kind, first, count):
    return [(str(first + i), cat.gen_category(kind, i, count)) for i in range(count)]


# ----- quirks: what real panels get wrong --------------------------------------

def _quirks_live(base):
    for item in _small_live(base, numeric_ids=True):
        if item["stream_id"] == 1065:
            item["category_id"] = "999"        # no such category
        if item["stream_id"] == 1064:
            del item["epg_channel_id"]
            item["stream_icon"] = None
        yield item


def _quirks_series_info(base, series_id):
    if series_id == "3001":
        return Answer(500, "text/plain", b"Internal Server Error\n")
    if series_id == "3002":
        return json_answer({"seasons": [], "info": {"name": "Breaking Bad"}, "episodes": []})
    if series_id == "3003":
        return Answer(200, "text/html", HTML_PAGE)
    info = _small_series_info(base, series_id)
    return json_answer(info) if info is not None else json_answer({"seasons": [], "info": [],
                                                        "episodes": []})


# ----- dispatch ----------------------------------------------------------------

def api(params, base, host, port, scheme, now):
    """Answer of player_api.php for the query parameters."""
    user = params.get("username", "")
    password = params.get("password", "")
    action = params.get("action", "")
    if ACCOUNTS.get(user, (None, None))[1] == "denied":
        return Answer(401, "application/json", b'{"user_info":{"auth":0}}')
    kind = account_kind(user, password)
    if kind is None:
        # What Xtream Codes panels send for unknown credentials: status 200
        # and an object whose user_info says auth 0.
        return json_answer({"user_info": {"auth": 0}})
    if kind == "html":
        return Answer(200, "text/html; charset=utf-8", HTML_PAGE)
    if kind == "stall" and not action:
        return Answer(hang=True)
    delay = SLOW_SECONDS if kind == "slow" else 0.0
    if kind == "bigslow":
        kind = "large"
        delay = BIGSLOW_EPISODES_SECONDS if action == "get_series_info" else BIGSLOW_LIST_SECONDS
    # PHP panels often label their JSON as HTML: with the UTF-8 character set
    # (today's default) or, on old installations, with none at all. Some
    # Turkish panels send their JSON in Windows-1254 and say so.
    ctype = {"panel": "text/html; charset=UTF-8", "oldpanel": "text/html",
             "cp1254": "application/json; charset=windows-1254"}.get(kind)
    answer = _api_kind(kind, action, params, base, user, password, host, port, scheme, now)
    answer.delay = delay
    if ctype and answer.ctype == "application/json":
        answer.ctype = ctype
        if kind == "cp1254":
            answer.body = recoded(answer.body, "cp1254")
    return answer


def _api_kind(kind, action, params, base, user, password, host, port, scheme, now):
    if not action:
        info = content.login(user, password, host, port, scheme, now)
        if kind == "noinfo":
            del info["user_info"]
        elif kind == "nullinfo":
            info["user_info"] = None
        return json_answer(info)
    large = kind == "large"
    if kind == "empty":
        return json_answer([] if action != "get_series_info" else {"seasons": [], "episodes": {}})
    if action in ("get_live_categories", "get_vod_categories", "get_series_categories"):
        if large:
            pairs = {"get_live_categories": _large_categories("live", 1, 60),
                     "get_vod_categories": _large_categories("vod", 101, 40),
                     "get_series_categories": _large_categories("series", 201, 20)}[action]
        else:
            pairs = {"get_live_categories": cat.LIVE_CATEGORIES,
                     "get_vod_categories": cat.VOD_CATEGORIES,
                     "get_series_categories": cat.SERIES_CATEGORIES}[action]
        if kind == "badcats":
            return json_answer({cid: name for cid, name in pairs})
        if kind == "quirks":
            return json_answer([{"category_id": int(cid), "category_name": name, "parent_id": 0}
                          for cid, name in pairs])
        return json_answer(content.categories(pairs))
    if action == "get_live_streams":
        if kind == "quirks":
            return _stream(_quirks_live(base))
        return _stream(_large_live(base) if large else _small_live(base))
    if action == "get_vod_streams":
        if kind == "quirks":
            return Answer(500, "text/plain", b"Internal Server Error\n")
        return _stream(_large_vod(base) if large else _small_vod(base))
    if action == "get_series":
        return _stream(_large_series(base) if large else _small_series(base))
    if action == "get_series_info":
        sid = params.get("series_id", "")
        if kind == "quirks":
            return _quirks_series_info(base, sid)
        info = _large_series_info(base, sid) if large else _small_series_info(base, sid)
        # Panels answer unknown series with empty members rather than an error.
        return json_answer(info if info is not None else {"seasons": [], "info": [], "episodes": []})
    return json_answer([])


def playlist(params, base):
    """get.php: the account as an M3U playlist with its stream addresses, as
    panels offer it (type=m3u_plus with attributes, type=m3u without;
    output=m3u8 for HLS live addresses)."""
    user = params.get("username", "")
    password = params.get("password", "")
    kind = account_kind(user, password)
    if kind is None or kind in ("stall", "denied"):
        return Answer(401, "text/plain", b"Unauthorized\n")
    if kind == "html":
        return Answer(200, "text/html; charset=utf-8", HTML_PAGE)
    if kind == "empty":
        return Answer(200, "audio/x-mpegurl", b"#EXTM3U\n")
    plus = params.get("type", "m3u_plus") == "m3u_plus"
    live_ext = "m3u8" if params.get("output") in ("m3u8", "hls") else "ts"
    large = kind in ("large", "bigslow")
    prefix = "%s/%%s/%s/%s/" % (base, user, password)

    def entry(name, group, logo, tvg, url):
        if plus:
            return '#EXTINF:-1 tvg-id="%s" tvg-name="%s" tvg-logo="%s" group-title="%s",%s\n%s\n' % (
                tvg, name, logo, group, name, url)
        return "#EXTINF:-1,%s\n%s\n" % (name, url)

    def lines():
        yield "#EXTM3U\n" if not plus else '#EXTM3U url-tvg="%s/xmltv.php?username=%s&password=%s"\n' % (
            base, user, password)
        live_cats = dict(_large_categories("live", 1, 60) if large else cat.LIVE_CATEGORIES)
        for item in (_large_live(base) if large else _small_live(base)):
            yield entry(item["name"], live_cats.get(str(item["category_id"]), ""),
                        item["stream_icon"], item["epg_channel_id"],
                        prefix % "live" + "%d.%s" % (item["stream_id"], live_ext))
        vod_cats = dict(_large_categories("vod", 101, 40) if large else cat.VOD_CATEGORIES)
        for item in (_large_vod(base) if large else _small_vod(base)):
            yield entry(item["name"], vod_cats.get(item["category_id"], ""), item["stream_icon"], "",
                        prefix % "movie" + "%d.%s" % (item["stream_id"],
                                                      item.get("container_extension", "mp4")))
        if large:
            return  # episode lists of 500 series would need 500 look-ups
        series_cats = dict(cat.SERIES_CATEGORIES)
        for series in cat.SERIES:
            sid, sname, cid = series[0], series[1], series[2]
            for season, ep, eid, _title, ext in cat.small_episodes(series):
                yield entry("%s S%02dE%02d" % (sname, season, ep), series_cats[cid],
                            _logo(base, "series", sid), "",
                            prefix % "series" + "%d.%s" % (eid, ext or "mp4"))

    return Answer(200, "audio/x-mpegurl", content.chunked(lines()))


def guide_channels(kind):
    if kind in ("large", "bigslow"):
        return content.generated_guide_channels(2000)
    return content.small_guide_channels()
