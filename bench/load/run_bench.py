#!/usr/bin/env python3
"""Times `korvala-tool load --summary --gaps` on the lab's large sources.

Starts the lab (tools/lab/lab.py) for the run, loads each source --runs
times with /usr/bin/time -v, and prints wall time, peak memory (maximum
resident set) and the longest time the interface thread was kept busy
(the tool's 10 ms ticker), as medians, with the largest busy stretch.

Several --tool options compare builds side by side: their runs alternate,
so a change in the machine's load hits all of them alike. --busy N keeps N
processes spinning on the processor meanwhile, as a build beside does.

    python3 bench/load/run_bench.py --tool build/korvala-tool [--tool old/korvala-tool]
        [--runs 3] [--busy 2]
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def start_lab(work_dir):
    lab = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "tools/lab/lab.py"), "--stdin-lifetime", "--work-dir", work_dir],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    return lab, json.loads(lab.stdout.readline())


def run_once(tool, address, data_dir):
    env = dict(os.environ, KORVALA_DATA_DIR=data_dir)
    p = subprocess.run(["/usr/bin/time", "-v", tool, "load", "--summary", "--gaps", address],
                       capture_output=True, text=True, env=env)
    if p.returncode != 0:
        raise SystemExit(f"load failed ({p.returncode}): {p.stderr[-2000:]}")
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", p.stderr)
    seconds = float(wall.group(2)) * 60 + float(wall.group(3)) + (float(wall.group(1) or 0) * 3600)
    peak_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr).group(1))
    gap = int(re.search(r"longest gap between 10 ms ticks: (\d+) ms", p.stderr).group(1))
    counts = dict(re.findall(r"^(Live|Movie|Series): (\d+)$", p.stdout, re.M))
    return seconds, peak_kb / 1024, gap, counts


def start_busy(count):
    spin = "while True:\n    pass\n"
    return [subprocess.Popen([sys.executable, "-c", spin]) for _ in range(count)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", action="append")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--busy", type=int, default=0)
    parser.add_argument("--lab-dir", default=os.path.join(ROOT, "tools/lab/run"))
    args = parser.parse_args()
    tools = args.tool or [os.path.join(ROOT, "build/korvala-tool")]

    lab, info = start_lab(args.lab_dir)
    busy = start_busy(args.busy)
    try:
        http = info["http"]
        sources = [
            ("Xtream Codes `big` (20,000 live, 20,000 films, 500 series)", f"xtream://{http}:::big:::big"),
            ("M3U `/m3u/large.m3u` over HTTP (same sizes, 5,000 episodes)", f"{http}/m3u/large.m3u"),
            ("Xtream Codes `demo` (small)", f"xtream://{http}:::demo:::demo"),
        ]
        with tempfile.TemporaryDirectory() as data_dir:
            print("| source | tool | counts (live/films/episodes) | wall | peak memory "
                  "| longest busy stretch |")
            print("|---|---|---|---|---|---|")
            for label, address in sources:
                results = {tool: [] for tool in tools}
                for _ in range(args.runs):
                    for tool in tools:
                        results[tool].append(run_once(tool, address, data_dir))
                for tool in tools:
                    runs = results[tool]
                    counts = runs[0][3]
                    gaps = sorted(r[2] for r in runs)
                    print(f"| {label} | {tool} "
                          f"| {counts.get('Live')}/{counts.get('Movie')}/{counts.get('Series')} "
                          f"| {statistics.median(r[0] for r in runs):.2f} s "
                          f"| {statistics.median(r[1] for r in runs):.0f} MB "
                          f"| {statistics.median(gaps)} ms (max {gaps[-1]}; all {', '.join(map(str, gaps))}) |",
                          flush=True)
    finally:
        for p in busy:
            p.kill()
            p.wait()
        lab.stdin.close()
        lab.wait(timeout=30)


if __name__ == "__main__":
    main()
