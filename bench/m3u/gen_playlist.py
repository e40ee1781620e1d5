#!/usr/bin/env python3
"""Writes a realistic IPTV playlist of a given number of entries.

The mix follows what providers serve: about 45% live channels, 30% films and
25% series episodes, Turkish titles and categories, logos (some with spaces),
option lines (#EXTVLCOPT, #EXTGRP) before some addresses, and optionally CRLF
line ends and a byte-order mark. The output is the same for the same arguments.

    gen_playlist.py COUNT OUTPUT [--crlf] [--bom] [--seed N]
"""

import argparse
import random
import zlib

LIVE_GROUPS = [
    "TR | ULUSAL", "TR | HABER", "TR | SPOR", "TR | BELGESEL", "TR | ÇOCUK", "TR | MÜZİK",
    "TR DİZİ", "TR SİNEMA", "DE | ALLGEMEIN", "UK | ENTERTAINMENT", "AZ | ULUSAL", "Radyo",
]
MOVIE_GROUPS = [
    "Yerli Filmler", "Yabancı Filmler", "Aksiyon Filmleri", "Komedi Filmleri", "Korku Filmleri",
    "Yeşilçam", "Animasyon Filmleri", "Belgesel Filmler", "4K Sinema", "Netflix Filmleri",
]
SERIES_GROUPS = [
    "Yerli Diziler", "Yabancı Diziler", "Netflix Dizileri", "Tarihi Diziler", "Anime Dizileri",
    "Exxen Dizileri", "BluTV Dizileri", "Disney+ Dizileri",
]
WORDS = [
    "Aşk", "Kırmızı", "Oda", "Güneş", "Çiçek", "Öğretmen", "Yüzleşme", "İstanbul", "Şehir", "Gölge",
    "Dağ", "Deniz", "Işık", "Gece", "Yıldız", "Sessiz", "Çığlık", "Kayıp", "Son", "Büyük", "Küçük",
    "Ağaç", "Rüzgâr", "Sır", "Yol", "Eşkıya", "Öfke", "Umut", "Kar", "Yağmur", "Doğu", "Batı",
    "Kuzey", "Güney", "Zaman", "Hayat", "Ölüm", "Savaş", "Barış", "Kalp", "Gözyaşı", "Şafak",
]
CHANNELS = [
    "TRT 1", "ATV", "Show TV", "Star TV", "Kanal D", "FOX", "TV8", "Kanal 7", "Beyaz TV", "TRT Haber",
    "CNN Türk", "NTV", "Habertürk", "A Spor", "beIN Sports 1", "S Sport", "TRT Spor", "TRT Çocuk",
    "Cartoon Network", "Number One", "Kral Pop", "TRT Belgesel", "National Geographic", "Discovery",
]
# One subscription: every address carries the same user name and password.
CREDENTIALS = "kullanici4821/Sifre9k2LmQ"
QUALITIES = ["", " HD", " FHD", " 4K", " SD"]


def title(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words))


def live_entry(rng, n, server):
    base = rng.choice(CHANNELS)
    name = "TR: " + base + rng.choice(QUALITIES)
    slug = base.lower().replace(" ", "")
    group = rng.choice(LIVE_GROUPS)
    logo = "http://logo.example.com/tr/%s.png" % slug
    tvg_id = "%s.tr" % slug
    url = "%s/live/%s/%d.ts" % (server, CREDENTIALS, 100000 + n)
    attrs = 'tvg-id="%s" tvg-name="%s" tvg-logo="%s" group-title="%s"' % (tvg_id, name, logo, group)
    return attrs, name, url


def movie_entry(rng, n, server):
    name = "%s (%d)" % (title(rng, rng.randint(1, 4)), rng.randint(1960, 2024))
    group = rng.choice(MOVIE_GROUPS)
    poster = "%s %d" % (rng.choice(WORDS), n) if rng.random() < 0.2 else "p%08x" % rng.getrandbits(32)
    logo = "https://image.example.org/t/p/w500/%s.jpg" % poster
    ext = rng.choice(["mkv", "mp4", "mp4", "avi"])
    url = "%s/movie/%s/%d.%s" % (server, CREDENTIALS, 200000 + n, ext)
    attrs = 'tvg-id="" tvg-name="%s" tvg-logo="%s" group-title="%s"' % (name, logo, group)
    return attrs, name, url


def episode_entry(rng, n, server, show):
    season, episode = rng.randint(1, 8), rng.randint(1, 24)
    form = rng.random()
    if form < 0.6:
        name = "%s S%02d E%02d" % (show, season, episode)
    elif form < 0.85:
        name = "%s %d. Sezon %d. Bölüm" % (show, season, episode)
    else:
        name = "%s %dx%02d" % (show, season, episode)
    group = rng.choice(SERIES_GROUPS)
    logo = "https://image.example.org/t/p/w500/s%08x.jpg" % zlib.crc32(show.encode())
    url = "%s/series/%s/%d.mp4" % (server, CREDENTIALS, 300000 + n)
    attrs = 'tvg-id="" tvg-name="%s" tvg-logo="%s" group-title="%s"' % (name, logo, group)
    return attrs, name, url


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("count", type=int)
    ap.add_argument("output")
    ap.add_argument("--crlf", action="store_true")
    ap.add_argument("--bom", action="store_true")
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--headers", action="store_true",
                    help="request headers on every entry: two #EXTVLCOPT lines and |Name=value")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    eol = "\r\n" if args.crlf else "\n"
    server = "http://iptv.example.net:8080"
    shows = [title(rng, rng.randint(1, 3)) for _ in range(max(10, args.count // 200))]
    lines = ['#EXTM3U url-tvg="http://epg.example.net/guide.xml.gz" tvg-shift="0"']
    for n in range(args.count):
        r = rng.random()
        if r < 0.45:
            attrs, name, url = live_entry(rng, n, server)
        elif r < 0.75:
            attrs, name, url = movie_entry(rng, n, server)
        else:
            attrs, name, url = episode_entry(rng, n, server, rng.choice(shows))
        lines.append("#EXTINF:-1 %s,%s" % (attrs, name))
        option = rng.random()
        if option < 0.05:
            lines.append("#EXTVLCOPT:http-user-agent=Mozilla/5.0 (Windows NT 10.0; Win64; x64)")
        elif option < 0.08:
            lines.append("#EXTGRP:%s" % attrs.rsplit('group-title="', 1)[1].rstrip('"'))
        if args.headers:
            # The same entries as without --headers: no draw from rng here.
            lines.append("#EXTVLCOPT:http-user-agent=Mozilla/5.0 (SMART-TV; Linux; Tizen 6.0)")
            lines.append("#EXTVLCOPT:http-referrer=http://portal.example.net/")
            url += "|X-Device=stb%201"
        lines.append(url)
    text = eol.join(lines) + eol
    with open(args.output, "wb") as f:
        if args.bom:
            f.write(b"\xef\xbb\xbf")
        f.write(text.encode("utf-8"))


if __name__ == "__main__":
    main()
