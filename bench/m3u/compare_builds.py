#!/usr/bin/env python3
"""Two builds of korvala-tool side by side on one playlist: the same command
(`m3u --summary FILE`) from each build in turn, round after round, so that
load from other programs hits both alike. Prints the median wall time, the
median processor time (user + system, less disturbed by other programs than
the wall time) and the peak memory of each, and the ratios.

    compare_builds.py BEFORE_TOOL AFTER_TOOL FILE [--rounds 11]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(tool, path):
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        start = time.perf_counter()
        code = subprocess.call(["/usr/bin/time", "-f", "%U %S %M", "-o", rss.name, tool, "m3u", "--summary",
                                path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        if code != 0:
            sys.exit("%s failed with status %d" % (tool, code))
        user, system, peak = rss.read().split()[-3:]
        return elapsed, float(user) + float(system), int(peak) / 1024


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("file")
    ap.add_argument("--rounds", type=int, default=11)
    args = ap.parse_args()
    runs = {"before": [], "after": []}
    run(args.before, args.file)  # the file into the page cache
    for i in range(args.rounds):
        # Alternate which goes first, so neither always follows the other.
        order = ["before", "after"] if i % 2 == 0 else ["after", "before"]
        for name in order:
            runs[name].append(run(getattr(args, name), args.file))
    size = os.path.getsize(args.file) / 1e6
    print("| build | median wall s | min wall s | median cpu s | min cpu s | peak MB |")
    print("|---|---|---|---|---|---|")
    wall, cpu = {}, {}
    for name in ("before", "after"):
        walls = [w for w, _, _ in runs[name]]
        cpus = [c for _, c, _ in runs[name]]
        wall[name], cpu[name] = statistics.median(walls), statistics.median(cpus)
        print("| %s | %.3f | %.3f | %.2f | %.2f | %.0f |" % (name, wall[name], min(walls), cpu[name], min(cpus),
                                                          statistics.median(m for _, _, m in runs[name])))
    print("\n%s (%.1f MB), %d rounds: after / before = %.3f (wall), %.3f (cpu)"
          % (os.path.basename(args.file), size, args.rounds, wall["after"] / wall["before"],
             cpu["after"] / cpu["before"]))


if __name__ == "__main__":
    main()
