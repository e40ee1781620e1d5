#!/usr/bin/env python3
"""Times `korvala-tool group FILE --mode M --gaps` on a generated playlist.

The playlist comes from bench/m3u/gen_playlist.py (500,000 entries by default;
the same file the parser benchmark uses, bench/out/m3u/p500k.m3u, made once).
Each round runs the three modes one after another under /usr/bin/time -v, so a
change in the machine's load hits all of them alike. Per mode it prints the
medians of: the parse, the grouping on the worker, their ratio (the grouping's
goal is at most twice the parse), the longest time the main thread was kept
busy while the worker ran (the tool's 10 ms ticker; largest run in brackets),
peak memory (maximum resident set) and wall time. --busy N keeps N processes
spinning on the processor meanwhile, as a build beside does.

    python3 bench/group/run_bench.py [--tool build/korvala-tool] [--rounds 5]
        [--entries 500000] [--modes Live,Movie,Series] [--busy N]

The table also lands in bench/out/group/results.md.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "bench", "out")


def log(text):
    print(text, file=sys.stderr, flush=True)


def ensure_playlist(entries):
    name = "p%dk.m3u" % (entries // 1000) if entries % 1000 == 0 else "p%d.m3u" % entries
    path = os.path.join(OUT, "m3u", name)
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        log("generating %s" % path)
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "m3u", "gen_playlist.py"), str(entries),
                        path], check=True)
    return path


def run_once(tool, path, mode):
    p = subprocess.run(["/usr/bin/time", "-v", tool, "group", path, "--mode", mode, "--gaps"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if p.returncode != 0:
        raise SystemExit("group --mode %s failed (%d): %s" % (mode, p.returncode, p.stderr[-2000:]))
    err = p.stderr
    timing = re.search(r"parse: ([\d.]+) ms, grouping on the worker: ([\d.]+) ms, "
                       r"longest gap between 10 ms ticks: (\d+) ms", err)
    grouped = re.search(r"grouped: (\d+) of (\d+) entries, (\d+) categories, (\d+) titles", err)
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", err)
    peak_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1))
    return {
        "parse": float(timing.group(1)),
        "group": float(timing.group(2)),
        "gap": int(timing.group(3)),
        "peak": peak_kb / 1024,
        "wall": float(wall.group(1) or 0) * 3600 + float(wall.group(2)) * 60 + float(wall.group(3)),
        "entries": int(grouped.group(1)),
        "categories": int(grouped.group(3)),
        "titles": int(grouped.group(4)),
    }


def start_busy(count):
    spin = "while True:\n    pass\n"
    return [subprocess.Popen([sys.executable, "-c", spin]) for _ in range(count)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", default=os.path.join(ROOT, "build", "korvala-tool"))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--entries", type=int, default=500000)
    ap.add_argument("--modes", default="Live,Movie,Series")
    ap.add_argument("--busy", type=int, default=0)
    args = ap.parse_args()
    modes = args.modes.split(",")
    path = ensure_playlist(args.entries)

    results = {m: [] for m in modes}
    busy = start_busy(args.busy)
    try:
        for r in range(args.rounds):
            for mode in modes:
                results[mode].append(run_once(args.tool, path, mode))
            log("round %d of %d done" % (r + 1, args.rounds))
    finally:
        for p in busy:
            p.kill()
            p.wait()

    size = os.path.getsize(path) / 1e6
    lines = [
        "%s entries (%.1f MB), %d rounds, medians; largest run in brackets" % (
            format(args.entries, ","), size, args.rounds),
        "",
        "| mode | grouped entries / categories / titles | parse | grouping on the worker | grouping / parse "
        "| longest main-thread busy stretch | peak memory | wall |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for mode in modes:
        runs = results[mode]
        first = runs[0]
        med = lambda key: statistics.median(x[key] for x in runs)  # noqa: E731
        ratios = [x["group"] / x["parse"] for x in runs]
        lines.append(
            "| %s | %s / %d / %s | %.0f ms (%.0f) | %.0f ms (%.0f) | %.2f× (%.2f) | %d ms (%d) | %.0f MB (%.0f) "
            "| %.2f s |" % (
                mode, format(first["entries"], ","), first["categories"], format(first["titles"], ","),
                med("parse"), max(x["parse"] for x in runs), med("group"), max(x["group"] for x in runs),
                statistics.median(ratios), max(ratios), med("gap"), max(x["gap"] for x in runs),
                med("peak"), max(x["peak"] for x in runs), med("wall")))
    text = "\n".join(lines) + "\n"
    print(text, end="")
    os.makedirs(os.path.join(OUT, "group"), exist_ok=True)
    with open(os.path.join(OUT, "group", "results.md"), "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
