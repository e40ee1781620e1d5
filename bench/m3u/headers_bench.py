#!/usr/bin/env python3
"""What request headers on every line cost the parser. Three playlists of the
same 500,000 entries: the plain one, one with two #EXTVLCOPT lines and an
address option on every entry, and a control with the same bytes in a form the
parser does not read (xttp-…, ?X-Device=…), so that the difference between the
last two is the header work alone. Round after round, `korvala-tool m3u
--summary` reads each file once; prints the median wall time, the median and
minimum processor time (user + system) and the peak memory of each.

    headers_bench.py [--tool PATH] [--entries 500000] [--rounds 9]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "bench", "out", "m3u")


def generate(entries):
    os.makedirs(OUT, exist_ok=True)
    plain = os.path.join(OUT, "p%dk.m3u" % (entries // 1000))
    headers = os.path.join(OUT, "p%dk-headers.m3u" % (entries // 1000))
    control = os.path.join(OUT, "p%dk-control.m3u" % (entries // 1000))
    gen = os.path.join(HERE, "gen_playlist.py")
    if not os.path.exists(plain):
        subprocess.run([sys.executable, gen, str(entries), plain], check=True)
    if not os.path.exists(headers):
        subprocess.run([sys.executable, gen, str(entries), headers, "--headers"], check=True)
    if not os.path.exists(control):
        with open(headers, "rb") as src, open(control, "wb") as dst:
            for line in src:
                if line.startswith(b"#EXTVLCOPT:http-"):
                    line = b"#EXTVLCOPT:xttp-" + line[len(b"#EXTVLCOPT:http-"):]
                dst.write(line.replace(b"|X-Device=", b"?X-Device="))
    return [("plain", plain), ("control: same bytes, options not read", control),
            ("header options on every entry", headers)]


def run(tool, path):
    with tempfile.NamedTemporaryFile("r", suffix=".time") as out:
        start = time.perf_counter()
        code = subprocess.call(["/usr/bin/time", "-f", "%U %S %M", "-o", out.name, tool, "m3u", "--summary", path],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        if code != 0:
            sys.exit("%s failed on %s with status %d" % (tool, path, code))
        user, system, peak = out.read().split()[-3:]
        return elapsed, float(user) + float(system), int(peak) / 1024


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tool", default=os.path.join(ROOT, "build", "korvala-tool"))
    ap.add_argument("--entries", type=int, default=500000)
    ap.add_argument("--rounds", type=int, default=9)
    args = ap.parse_args()
    files = generate(args.entries)
    for _, path in files:
        run(args.tool, path)  # into the page cache
    runs = {name: [] for name, _ in files}
    for _ in range(args.rounds):
        for name, path in files:
            runs[name].append(run(args.tool, path))
    print("| file | size | median wall | median cpu | min cpu | peak |")
    print("|---|---|---|---|---|---|")
    cpu = {}
    for name, path in files:
        r = runs[name]
        cpu[name] = (statistics.median(x[1] for x in r), min(x[1] for x in r))
        print("| %s | %.1f MB | %.2f s | %.2f s | %.2f s | %.0f MB |" % (
            name, os.path.getsize(path) / 1e6, statistics.median(x[0] for x in r), cpu[name][0], cpu[name][1],
            max(x[2] for x in r)))
    plain, control, headers = (cpu[name] for name, _ in files)
    print()
    print("header work over the control: %+.1f %% (median cpu), %+.1f %% (min cpu)" % (
        100 * (headers[0] / control[0] - 1), 100 * (headers[1] / control[1] - 1)))
    print("headers file over the plain file: %+.1f %% (median cpu), %+.1f %% (min cpu)" % (
        100 * (headers[0] / plain[0] - 1), 100 * (headers[1] / plain[1] - 1)))


if __name__ == "__main__":
    main()
