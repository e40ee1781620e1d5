#!/usr/bin/env python3
"""Prints how fast the lab starts and serves its large content, and how much
memory it needs for that. Figures only; nothing is judged.

    python3 tools/lab/bench_lab.py [--work-dir DIR] [--runs N]
"""

import sys

sys.dont_write_bytecode = True

import argparse  # noqa: E402
import json  # noqa: E402
import os  # noqa: E402
import statistics  # noqa: E402
import subprocess  # noqa: E402
import time  # noqa: E402
import urllib.request  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def start(work_dir):
    t = time.perf_counter()
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, "lab.py"), "--work-dir", work_dir,
                             "--stdin-lifetime"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    info = json.loads(proc.stdout.readline())
    return proc, info, time.perf_counter() - t


def stop(proc):
    proc.stdin.close()
    proc.wait(30)
    proc.stdout.close()


def peak_rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work-dir", default=os.environ.get("KORVALA_LAB_DIR",
                                                         os.path.join(HERE, "run")))
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()

    proc, _, first = start(args.work_dir)
    stop(proc)
    warm = []
    for _ in range(args.runs):
        proc, _, seconds = start(args.work_dir)
        warm.append(seconds)
        stop(proc)
    print("start: first %.0f ms (makes media if missing), then median %.0f ms of %d"
          % (first * 1000, statistics.median(warm) * 1000, args.runs))

    proc, info, _ = start(args.work_dir)
    base = info["http"]
    api = "/player_api.php?username=big&password=big&action="
    paths = [api + "get_live_streams", api + "get_vod_streams", api + "get_series",
             api + "get_series_info&series_id=300499", "/m3u/large.m3u",
             "/epg/generated.xml?channels=2000", "/epg/generated.xml.gz?channels=2000",
             "/xmltv.php?username=big&password=big"]
    print("%-52s %10s %12s" % ("path (median of %d)" % args.runs, "ms", "MiB"))
    for path in paths:
        times = []
        for _ in range(args.runs):
            t = time.perf_counter()
            with urllib.request.urlopen(base + path, timeout=120) as r:
                size = len(r.read())
            times.append(time.perf_counter() - t)
        print("%-52s %10.0f %12.2f" % (path[-52:], statistics.median(times) * 1000, size / 2**20))
    print("lab peak resident memory: %.1f MiB" % peak_rss_mib(info["pid"]))
    stop(proc)


if __name__ == "__main__":
    main()
