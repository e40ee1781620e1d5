"""Routes that answer only requests carrying the headers a provider demands,
and the playlist and guide of real-world subscriptions: request headers in
every form players read, and channels the guide knows only by name."""

import urllib.parse

import content

# What the guarded routes demand.
AGENT = "KorvalaLab-Guard/1.0 (SmartTV)"
REFERER = "http://portal.lab.example/player/"
COOKIE = "lab_session=açık-kapı"
COOKIE_NAME, COOKIE_VALUE = "lab_session", urllib.parse.quote("açık-kapı")

NAMES_GUIDE_TITLES = {
    "n.trt1": ["Ana Haber", "Dizi Saati"],
    "n.kanald": ["Sabah Kuşağı", "Akşam Filmi"],
    "n.cocuk": ["Çizgi Film", "Masal Saati"],
    "n.haberturk": ["Gün Ortası", "Ekonomi"],
    "n.spor1": ["Maç Önü"],
    "n.spor2": ["Maç Sonu"],
}

# (guide id, display name in the guide, name in the playlist): the playlist
# has no tvg-id; the two "Spor Smart" channels fold alike, so neither matches.
NAMES = [
    ("n.trt1", "TRT 1 HD", "TRT 1"),
    ("n.kanald", "Kanal D", "Kanal D FHD"),
    ("n.cocuk", "TRT Çocuk", "TRT Cocuk"),
    ("n.haberturk", "Haberturk", "Habertürk"),
    ("n.spor1", "Spor Smart", "Spor Smart"),
    ("n.spor2", "Spor Smart HD", None),
]


def headers_m3u(base):
    """One guarded channel per header form, the same address without headers,
    a cookie channel and a guarded film."""
    agent_q = urllib.parse.quote(AGENT, safe="")
    referer_q = urllib.parse.quote(REFERER, safe="")
    cookie_q = urllib.parse.quote(COOKIE_NAME + "=" + COOKIE_VALUE, safe="")
    g = base + "/guarded/agent"
    out = ["#EXTM3U"]

    def item(name, group, lines):
        out.append('#EXTINF:-1 tvg-name="%s" group-title="%s",%s' % (name, group, name))
        out.extend(lines)

    item("Korumalı VLC", "KORUMALI", ["#EXTVLCOPT:http-user-agent=" + AGENT,
                                      "#EXTVLCOPT:http-referrer=" + REFERER,
                                      g + "/stream/live/1001.ts"])
    item("Korumalı Kodi", "KORUMALI", [
        "#KODIPROP:inputstream.adaptive.stream_headers=User-Agent=%s&Referer=%s" % (agent_q, referer_q),
        g + "/stream/live/1002.ts"])
    item("Korumalı Adres", "KORUMALI",
         ["%s/stream/live/1003.ts|User-Agent=%s&Referer=%s" % (g, agent_q, referer_q)])
    item("Korumalı JSON", "KORUMALI", [
        '#EXTHTTP:{"User-Agent":"%s","Referer":"%s"}' % (AGENT, REFERER),
        g + "/stream/live/1004.ts"])
    item("Korumalı Çerez", "KORUMALI", [
        "#KODIPROP:inputstream.adaptive.manifest_headers=Cookie=%s" % cookie_q,
        base + "/guarded/cookie/stream/live/1005.ts"])
    item("Korumalı Başlıksız", "KORUMALI", [g + "/stream/live/1006.ts"])
    item("Korumalı Film (2024)", "Filmler", ["#EXTVLCOPT:http-user-agent=" + AGENT,
                                             "#EXTVLCOPT:http-referer=" + REFERER,
                                             g + "/vod/2001.mp4"])
    return "\n".join(out) + "\n"


def names_m3u(base):
    out = ['#EXTM3U url-tvg="%s/epg/names.xml"' % base]
    for sid, (_gid, _display, name) in enumerate(NAMES, 1101):
        if name is None:
            continue
        out.append('#EXTINF:-1 group-title="ADLA",%s' % name)
        out.append("%s/stream/live/%d.ts" % (base, sid))
    return "\n".join(out) + "\n"


def names_guide(now):
    return content.xmltv([(gid, display, NAMES_GUIDE_TITLES[gid]) for gid, display, _ in NAMES], now)


class GuardedRoutes:
    """Mixed into the request handler: /guarded/agent/REST answers REST only
    with the User-Agent and Referer above, /guarded/cookie/REST only with the
    cookie; anything else gets 403."""

    def guarded(self, params, kind, rest):
        if kind == "agent":
            allowed = (self.headers.get("User-Agent") == AGENT
                       and self.headers.get("Referer") == REFERER)
        else:
            cookies = [c.strip() for c in self.headers.get("Cookie", "").split(";")]
            allowed = COOKIE_NAME + "=" + COOKIE_VALUE in cookies
        if not allowed:
            return self.send_text(403, "Forbidden: missing headers\n")
        self.route("/" + rest, params)
