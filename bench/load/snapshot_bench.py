#!/usr/bin/env python3
"""Start from a snapshot against a load from the network, with korvala-tool.

Starts the lab, and for each source runs `korvala-tool load --summary
--cache-dir DIR` alternately without a snapshot (network, then the snapshot is
written) and with one (read from disk, no network), --runs times each, under
/usr/bin/time -v. Prints the time until the catalogue was usable (the tool's
own measure, from the command's start), the whole process's wall time, its
peak memory, the snapshot's size against the source's, and with --refresh
--gaps the longest stretch of the tool's interface thread during a refresh.

    python3 bench/load/snapshot_bench.py --tool build/korvala-tool [--runs 5]
        [--playlist bench/m3u/p500k.m3u]
"""
import argparse
import glob
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import start_lab  # noqa: E402  (the lab, started as the load benchmark starts it)


def run(tool, address, cache, extra=()):
    p = subprocess.run(["/usr/bin/time", "-v", tool, "load", "--summary", "--cache-dir", cache, *extra, address],
                       capture_output=True, text=True)
    if p.returncode != 0:
        raise SystemExit(f"load failed ({p.returncode}): {p.stderr[-2000:]}")
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", p.stderr)
    seconds = float(wall.group(2)) * 60 + float(wall.group(3)) + float(wall.group(1) or 0) * 3600
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr).group(1)) / 1024
    source = re.search(r"catalogue: (snapshot|network).*usable after (\d+) ms", p.stderr)
    gap = re.search(r"longest gap between 10 ms ticks: (\d+) ms", p.stderr)
    entries = int(re.search(r"^entries: (\d+)$", p.stdout, re.M).group(1))
    return dict(source=source.group(1), usable=int(source.group(2)), wall=seconds, peak=peak,
                gap=int(gap.group(1)) if gap else None, entries=entries)


def summary(values, unit, fmt="{:.0f}"):
    return f"{fmt.format(statistics.median(values))} {unit} ({fmt.format(min(values))} to {fmt.format(max(values))})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default=os.path.join(ROOT, "build/korvala-tool"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--playlist", default=None, help="a playlist file to load as file:// as well")
    parser.add_argument("--lab-dir", default=os.path.join(ROOT, "tools/lab/run"))
    args = parser.parse_args()

    lab, info = start_lab(args.lab_dir)
    try:
        http = info["http"]
        sources = [
            ("M3U over HTTP, 500,000 entries",
             http + "/m3u/large.m3u?live=250000&movies=200000&series=5000&episodes=10"),
            ("Xtream Codes `big`", f"xtream://{http}:::big:::big"),
        ]
        if args.playlist:
            sources.append(("M3U file " + os.path.basename(args.playlist),
                            "file://" + os.path.abspath(args.playlist)))
        for name, address in sources:
            cache = tempfile.mkdtemp(prefix="korvala-snap-")
            network, snapshot, refresh = [], [], []
            for _ in range(args.runs):
                shutil.rmtree(cache)
                os.mkdir(cache)
                network.append(run(args.tool, address, cache))
                snapshot.append(run(args.tool, address, cache))
                refresh.append(run(args.tool, address, cache, ["--refresh", "--gaps"]))
            assert all(r["source"] == "network" for r in network) and all(r["source"] == "snapshot" for r in snapshot)
            assert len({r["entries"] for r in network + snapshot}) == 1
            size = sum(os.path.getsize(f) for f in glob.glob(os.path.join(cache, "*.catalogue")))
            if address.startswith("file://"):
                source_size = os.path.getsize(address[len("file://"):])
            elif address.startswith("xtream://"):
                source_size = None
            else:
                with urllib.request.urlopen(address) as answer:
                    source_size = len(answer.read())
            print(f"## {name}: {network[0]['entries']} entries, {args.runs} runs each")
            print(f"  usable, network:  {summary([r['usable'] for r in network], 'ms')}")
            print(f"  usable, snapshot: {summary([r['usable'] for r in snapshot], 'ms')}")
            print(f"  wall, network:    {summary([r['wall'] for r in network], 's', '{:.2f}')}")
            print(f"  wall, snapshot:   {summary([r['wall'] for r in snapshot], 's', '{:.2f}')}")
            print(f"  peak, network:    {summary([r['peak'] for r in network], 'MB')}")
            print(f"  peak, snapshot:   {summary([r['peak'] for r in snapshot], 'MB')}")
            print(f"  refresh, longest interface stretch: {summary([r['gap'] for r in refresh], 'ms')}")
            print(f"  snapshot {size / 1e6:.1f} MB" +
                  (f", source {source_size / 1e6:.1f} MB" if source_size else ""))
            shutil.rmtree(cache)
    finally:
        lab.stdin.close()
        lab.wait(timeout=30)


if __name__ == "__main__":
    main()
