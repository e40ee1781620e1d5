#!/usr/bin/env python3
"""Soak: the lab's big Xtream Codes account and its large playlist, loaded
--rounds times (50) in one process through the dashboard's loader and grouped
as the content browser groups them, with the memory after each round.

    python3 bench/soak/run_soak.py [--bench build/korvala-bench-soak] [--rounds 50]

Prints the program's table (resident size after each round, after giving free
pages back to the system, and the peak) and a summary: the first round, the
settled size (median of the last ten rounds) and the growth from round 5 on.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", default=os.path.join(ROOT, "build/korvala-bench-soak"))
    parser.add_argument("--rounds", type=int, default=50)
    parser.add_argument("--lab-dir", default=os.path.join(ROOT, "tools/lab/run"))
    args = parser.parse_args()

    lab = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "tools/lab/lab.py"), "--stdin-lifetime", "--work-dir", args.lab_dir],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        http = json.loads(lab.stdout.readline())["http"]
        addresses = [f"xtream://{http}:::big:::big", f"{http}/m3u/large.m3u"]
        out = subprocess.run([args.bench, str(args.rounds), *addresses], capture_output=True, text=True)
        sys.stdout.write(out.stdout)
        if out.returncode != 0:
            sys.stderr.write(out.stderr[-3000:])
            raise SystemExit(out.returncode)
    finally:
        lab.stdin.close()
        lab.wait(timeout=30)

    rows = [line.split(" | ") for line in out.stdout.splitlines()[1:]]
    resident = [float(r[4]) for r in rows]
    trimmed = [float(r[5]) for r in rows]
    peak = [float(r[6]) for r in rows]
    settled = statistics.median(trimmed[-10:])
    print(f"\nfirst round: {resident[0]:.1f} MB resident, {trimmed[0]:.1f} MB after trim, peak {peak[0]:.1f} MB")
    print(f"settled (median of the last 10 rounds after trim): {settled:.1f} MB; "
          f"rounds 5..{len(rows)} after trim: {min(trimmed[4:]):.1f} to {max(trimmed[4:]):.1f} MB; "
          f"peak {peak[-1]:.1f} MB")


if __name__ == "__main__":
    main()
