#!/usr/bin/env python3
"""Playlist parser benchmark: korvala-tool against two npm parsers, a bare C++
line scanner and wc -l, side by side in one run.

Each round runs every contestant once on the same file (so that load from other
programs on the machine hits all of them alike); the table shows the median wall
time, the peak resident memory of the whole process and the ratios to
korvala-tool. The npm parsers are installed with the machine's npm into
bench/scratch/m3u-npm; playlists and the scanner are built into bench/out/m3u.

    run_bench.py [--tool PATH] [--sizes 10000,100000,500000] [--rounds 5]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "bench", "out", "m3u")
SCRATCH = os.path.join(ROOT, "bench", "scratch", "m3u-npm")

# Each npm driver reads the file as UTF-8 text, parses it and prints the count.
NPM_DRIVERS = {
    "@iptv/playlist": (
        "const fs = require('fs');\n"
        "const { parseM3U } = require('@iptv/playlist');\n"
        "const r = parseM3U(fs.readFileSync(process.argv[2], 'utf8'));\n"
        "console.log(r.channels.length);\n"
    ),
    "iptv-playlist-parser": (
        "const fs = require('fs');\n"
        "const parser = require('iptv-playlist-parser');\n"
        "const r = parser.parse(fs.readFileSync(process.argv[2], 'utf8'));\n"
        "console.log(r.items.length);\n"
    ),
}

# The playlists: (entries, file name, generator options). The timed lists use
# plain line feeds except the 100k one (CRLF); the last one, with a byte-order
# mark and CRLF, is only checked for what each parser makes of it.
TIMED = [(10000, "p10k.m3u", []), (100000, "p100k-crlf.m3u", ["--crlf"]), (500000, "p500k.m3u", [])]
ROBUSTNESS = (10000, "p10k-bom-crlf.m3u", ["--bom", "--crlf"])


def log(text):
    print(text, file=sys.stderr, flush=True)


def ensure_playlist(count, name, options):
    path = os.path.join(OUT, name)
    if not os.path.exists(path):
        log("generating %s" % name)
        subprocess.run([sys.executable, os.path.join(HERE, "gen_playlist.py"), str(count), path] + options,
                       check=True)
    return path


def ensure_npm():
    if not shutil.which("node") or not shutil.which("npm"):
        log("node/npm not found: the npm parsers are left out")
        return {}
    os.makedirs(SCRATCH, exist_ok=True)
    modules = os.path.join(SCRATCH, "node_modules")
    if not all(os.path.isdir(os.path.join(modules, *p.split("/"))) for p in NPM_DRIVERS):
        log("installing %s into %s" % (", ".join(NPM_DRIVERS), SCRATCH))
        if not os.path.exists(os.path.join(SCRATCH, "package.json")):
            with open(os.path.join(SCRATCH, "package.json"), "w") as f:
                f.write('{"name": "m3u-bench", "private": true}\n')
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--silent"] + list(NPM_DRIVERS),
                       cwd=SCRATCH, check=True)
    drivers = {}
    for package, source in NPM_DRIVERS.items():
        path = os.path.join(SCRATCH, "drive-%s.cjs" % package.replace("@", "").replace("/", "-"))
        with open(path, "w") as f:
            f.write(source)
        drivers[package] = ["node", "--max-old-space-size=8192", path]
    return drivers


def ensure_scanner():
    binary = os.path.join(OUT, "bare_scan")
    source = os.path.join(HERE, "bare_scan.cpp")
    if not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(source):
        subprocess.run(["g++", "-O2", "-std=c++20", "-o", binary, source], check=True)
    return [binary]


def run_measured(command, path):
    """Wall seconds, peak resident KiB of the command alone, first output line.

    GNU time reports the peak: a child started straight from Python would
    start out with the interpreter's own memory as its peak.
    """
    out_path = os.path.join(OUT, "last-stdout.txt")
    err_path = os.path.join(OUT, "last-stderr.txt")
    rss_path = os.path.join(OUT, "last-rss.txt")
    start = time.perf_counter()
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        code = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", rss_path] + command + [path],
                               stdout=out, stderr=err)
    elapsed = time.perf_counter() - start
    with open(rss_path) as f:
        peak = int(f.read().strip().splitlines()[-1])
    with open(out_path, "rb") as f:
        lines = f.read().decode("utf-8", "replace").strip().splitlines()
    if code != 0:
        with open(err_path, "rb") as f:
            errors = f.read().decode("utf-8", "replace").strip().splitlines()
        error = next((l for l in errors if re.match(r"^\w*Error\b", l)), errors[-1] if errors else "exit %d" % code)
        return elapsed, peak, "failed: " + error.strip()
    return elapsed, peak, lines[0] if lines else ""


def entries_of(name, output):
    if output.startswith("failed"):
        return output
    if name == "korvala-tool":
        for line in output.splitlines():
            if line.startswith("entries:"):
                return line.split(":", 1)[1].strip()
    return output.split()[0] if output else ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", default=os.path.join(ROOT, "build", "korvala-tool"))
    ap.add_argument("--sizes", default="10000,100000,500000")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--slow-budget", type=float, default=150.0,
                    help="seconds one contestant may spend on one size before it stops after its current round")
    args = ap.parse_args()
    os.makedirs(OUT, exist_ok=True)
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("GNU time is needed for the memory figures (Debian package 'time')")
    if not os.access(args.tool, os.X_OK):
        sys.exit("korvala-tool not found at %s (build it, or pass --tool)" % args.tool)

    sizes = {int(s) for s in args.sizes.split(",")}
    playlists = [(n, ensure_playlist(n, name, opts)) for n, name, opts in TIMED if n in sizes]
    contestants = [("korvala-tool", [args.tool, "m3u", "--summary"])]
    contestants += list(ensure_npm().items())
    contestants += [("bare C++ scanner", ensure_scanner()), ("wc -l", ["wc", "-l"])]

    report = ["| entries | file MB | contestant | median s | runs | peak MB | peak / file | time / korvala-tool "
              "| entries found |", "|---|---|---|---|---|---|---|---|---|"]
    medians = {}
    for count, path in playlists:
        size_mb = os.path.getsize(path) / 1e6
        times = {name: [] for name, _ in contestants}
        peaks = {name: 0 for name, _ in contestants}
        found = {}
        spent = {name: 0.0 for name, _ in contestants}
        for r in range(args.rounds):
            for name, command in contestants:
                if r > 0 and spent[name] > args.slow_budget:
                    continue
                elapsed, peak_kib, output = run_measured(command, path)
                if name == "korvala-tool" and not output.startswith("failed"):
                    output = "\n".join(open(os.path.join(OUT, "last-stdout.txt"), encoding="utf-8").read().splitlines())
                spent[name] += elapsed
                times[name].append(elapsed)
                peaks[name] = max(peaks[name], peak_kib)
                found[name] = entries_of(name, output)
            log("%d entries, round %d done" % (count, r + 1))
        base = statistics.median(times["korvala-tool"])
        for name, _ in contestants:
            median = statistics.median(times[name])
            medians[(name, count)] = (median, peaks[name])
            report.append("| %d | %.1f | %s | %.3f | %d | %.1f | %.2f | %.2f | %s |" % (
                count, size_mb, name, median, len(times[name]), peaks[name] / 1024, peaks[name] / 1024 / size_mb,
                median / base, found.get(name, "")))

    # Growth of korvala-tool between sizes.
    growth = []
    counts = sorted(n for n, _ in playlists)
    for small, large in zip(counts, counts[1:]):
        (ts, ms), (tl, ml) = medians[("korvala-tool", small)], medians[("korvala-tool", large)]
        growth.append("korvala-tool from %d to %d entries (x%.0f): time x%.1f, peak memory x%.1f" % (
            small, large, large / small, tl / ts, ml / ms))

    # What each parser makes of a list with a byte-order mark and CRLF.
    robust = ["", "| parser | entries in %s (%d written) |" % (ROBUSTNESS[1], ROBUSTNESS[0]), "|---|---|"]
    bom_path = ensure_playlist(*ROBUSTNESS)
    for name, command in contestants:
        if name in ("wc -l",):
            continue
        _, _, output = run_measured(command, bom_path)
        if name == "korvala-tool" and not output.startswith("failed"):
            output = open(os.path.join(OUT, "last-stdout.txt"), encoding="utf-8").read()
        robust.append("| %s | %s |" % (name, entries_of(name, output)))

    text = "\n".join(report + [""] + ["- " + g for g in growth] + robust) + "\n"
    print(text)
    with open(os.path.join(OUT, "results.md"), "w") as f:
        f.write(text)
    log("written to %s" % os.path.join(OUT, "results.md"))


if __name__ == "__main__":
    main()
