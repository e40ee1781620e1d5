#!/usr/bin/env python3
"""Writes a synthetic XMLTV guide shaped like real provider feeds.

Every channel gets back-to-back programmes of 20 to 90 minutes over the given
days, with a Turkish title, an optional sub-title, a description of a few
sentences, categories and an episode number, times with a +0300 offset.
The output is deterministic for a given seed.
"""
import argparse
import datetime as dt
import gzip
import random
import sys

WORDS = ("haber gündem spor maç film dizi belgesel çocuk müzik yarışma sabah akşam gece canlı özel "
         "büyük küçük yeni eski şehir deniz dağ yol ev aile dost kahve çay ekmek zaman dünya ülke "
         "ekonomi sağlık bilim teknoloji tarih sanat yemek gezi doğa hayvan & <özet> \"söz\" 'alıntı'").split()
CATEGORIES = ("Haber", "Spor", "Film", "Dizi", "Belgesel", "Çocuk", "Müzik", "Eğlence")


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def sentence(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n)).capitalize() + "."


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--channels", type=int, default=500)
    ap.add_argument("--days", type=int, default=7)
    ap.add_argument("--start", default="2026-01-10T00:00:00+00:00",
                    help="first programme start (ISO 8601)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--gzip", action="store_true")
    ap.add_argument("--out", default="-")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    start = dt.datetime.fromisoformat(args.start)
    tz = dt.timezone(dt.timedelta(hours=3))
    end = start + dt.timedelta(days=args.days)

    if args.out == "-":
        raw = sys.stdout.buffer
    else:
        raw = open(args.out, "wb")
    out = gzip.GzipFile(fileobj=raw, mode="wb", compresslevel=6) if args.gzip else raw

    buf = ['<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE tv SYSTEM "xmltv.dtd">\n'
           '<tv generator-info-name="korvala-bench">\n']
    for c in range(args.channels):
        buf.append(f'  <channel id="ch{c}.tr">\n    <display-name lang="tr">Kanal {c}</display-name>\n'
                   f'    <icon src="http://127.0.0.1/logo/{c}.png"/>\n  </channel>\n')
    out.write("".join(buf).encode())

    count = 0
    for c in range(args.channels):
        t = start
        buf = []
        while t < end:
            stop = t + dt.timedelta(minutes=rng.choice((20, 30, 30, 45, 45, 60, 60, 90)))
            s = t.astimezone(tz).strftime("%Y%m%d%H%M%S +0300")
            e = stop.astimezone(tz).strftime("%Y%m%d%H%M%S +0300")
            title = esc(sentence(rng, rng.randint(2, 5))[:-1])
            buf.append(f'  <programme start="{s}" stop="{e}" channel="ch{c}.tr">\n'
                       f'    <title lang="tr">{title}</title>\n')
            if rng.random() < 0.4:
                buf.append(f'    <sub-title lang="tr">{esc(sentence(rng, 4))}</sub-title>\n')
            desc = " ".join(sentence(rng, rng.randint(6, 14)) for _ in range(rng.randint(2, 5)))
            buf.append(f'    <desc lang="tr">{esc(desc)}</desc>\n'
                       f'    <category lang="tr">{rng.choice(CATEGORIES)}</category>\n'
                       f'    <episode-num system="onscreen">S{rng.randint(1, 9)}E{rng.randint(1, 40)}</episode-num>\n'
                       '  </programme>\n')
            count += 1
            t = stop
        out.write("".join(buf).encode())
    out.write(b"</tv>\n")
    if out is not raw:
        out.close()
    if raw is not sys.stdout.buffer:
        raw.close()
    print(f"{count} programmes", file=sys.stderr)


if __name__ == "__main__":
    main()
