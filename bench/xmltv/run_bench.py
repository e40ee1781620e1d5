#!/usr/bin/env python3
"""Programme guide benchmark: korvala-tool xmltv --summary against the npm
guide parsers @iptv/xmltv and epg-parser, a bare expat reader, and cat/zcat
as floors, on generated guides (plain and gzip), in one interleaved run.

Prints medians of wall time and peak memory (maximum resident set size, from
/usr/bin/time) and the ratios that matter. Work files go to bench/scratch/
and bench/out/ (both ignored by git).

  python3 bench/xmltv/run_bench.py --tool build/korvala-tool [--runs 3]
      [--sizes 500,3000] [--npm-runs 1] [--npm-timeout 600]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SCRATCH = os.path.join(REPO, "bench", "scratch", "xmltv")
OUT = os.path.join(REPO, "bench", "out")
NPM_DIR = os.path.join(SCRATCH, "npm")
START = "2026-01-10T00:00:00+00:00"
NOW = "2026-01-13T12:00:00Z"  # three and a half days into the seven
FAR = "2030-01-01T00:00:00Z"  # no programme near it
DAYS = 7


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def ensure_guides(channels):
    plain = os.path.join(SCRATCH, f"guide-{channels}ch.xml")
    gz = plain + ".gz"
    if not os.path.exists(plain):
        log(f"generating {plain}")
        subprocess.run([sys.executable, os.path.join(HERE, "gen_xmltv.py"), "--channels", str(channels),
                        "--days", str(DAYS), "--start", START, "--out", plain], check=True)
    if not os.path.exists(gz):
        log(f"compressing {gz}")
        with open(gz, "wb") as out:
            subprocess.run(["gzip", "-6", "-n", "-c", plain], stdout=out, check=True)
    return plain, gz


def ensure_npm():
    if all(os.path.isdir(os.path.join(NPM_DIR, "node_modules", m)) for m in ("@iptv/xmltv", "epg-parser")):
        return True
    os.makedirs(NPM_DIR, exist_ok=True)
    pkg = os.path.join(NPM_DIR, "package.json")
    if not os.path.exists(pkg):
        with open(pkg, "w") as f:
            f.write('{"private": true}\n')
    log("installing @iptv/xmltv and epg-parser")
    r = subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--prefix", NPM_DIR, "@iptv/xmltv",
                        "epg-parser"], stdout=sys.stderr)
    return r.returncode == 0


def ensure_expat_floor():
    exe = os.path.join(SCRATCH, "expat_floor")
    src = os.path.join(HERE, "expat_floor.c")
    if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(src):
        subprocess.run(["cc", "-O2", "-o", exe, src, "-lexpat", "-lz"], check=True)
    return exe


def measure(cmd, timeout, shell=False):
    """(seconds, peak KB, stdout) of one run; seconds None on failure."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as tf:
        full = ["/usr/bin/time", "-f", "%e %M", "-o", tf.name]
        full += ["sh", "-c", cmd] if shell else cmd
        try:
            r = subprocess.run(full, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, None, "timeout"
        fields = tf.read().split()
        wall, peak = (float(fields[-2]), int(fields[-1])) if len(fields) >= 2 else (None, None)
        out = r.stdout.decode(errors="replace").strip()
        if r.returncode != 0 and not (r.returncode == 1 and '"programmes":0' in r.stdout.decode(errors="replace")):
            err = r.stderr.decode(errors="replace").strip().splitlines()
            return None, peak, "failed (status %d%s)" % (r.returncode, ": " + err[-1][:80] if err else "")
        return wall, peak, out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tool", default=os.path.join(REPO, "build", "korvala-tool"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--npm-runs", type=int, default=1, help="runs of the npm parsers (they are slow)")
    ap.add_argument("--npm-timeout", type=int, default=600)
    ap.add_argument("--sizes", default="500,3000", help="channel counts, 7 days each")
    ap.add_argument("--no-npm", action="store_true")
    args = ap.parse_args()

    os.makedirs(SCRATCH, exist_ok=True)
    os.makedirs(OUT, exist_ok=True)
    tool = os.path.abspath(args.tool)
    if not os.access(tool, os.X_OK):
        sys.exit(f"korvala-tool not found at {tool}; build it or pass --tool")
    floor = ensure_expat_floor()
    npm_ok = not args.no_npm and shutil.which("node") and ensure_npm()
    idle = measure([tool, "xmltv", "--summary", os.devnull], 60)

    results = []
    for channels in [int(c) for c in args.sizes.split(",")]:
        plain, gz = ensure_guides(channels)
        for path in (plain, gz):
            is_gz = path.endswith(".gz")
            cases = [
                ("korvala-tool", [tool, "xmltv", "--summary", "--now", NOW, path], args.runs, False),
                # The same file read with nothing kept: memory that follows the file
                # rather than the programmes would show here.
                ("korvala, 0 kept", [tool, "xmltv", "--summary", "--now", FAR, path], args.runs, False),
                ("expat floor", [floor, path], args.runs, False),
                ("zcat" if is_gz else "cat", f"{'zcat' if is_gz else 'cat'} '{path}' > /dev/null", args.runs, True),
            ]
            if npm_ok:
                for p in ("iptv-xmltv", "epg-parser"):
                    cases.append((f"npm {'@iptv/xmltv' if p == 'iptv-xmltv' else p}",
                                  ["node", "--max-old-space-size=8192", os.path.join(HERE, "npm_parsers.mjs"), p,
                                   NPM_DIR, path], args.npm_runs, False))
            samples = {name: [] for name, *_ in cases}
            notes = {}
            # Interleaved rounds: drift of a shared machine hits every entry alike.
            for rnd in range(max(c[2] for c in cases)):
                for name, cmd, runs, shell in cases:
                    if rnd >= runs or name in notes:
                        continue
                    log(f"{os.path.basename(path)}: {name} round {rnd + 1}")
                    wall, peak, out = measure(cmd, args.npm_timeout if name.startswith("npm") else 600, shell)
                    if wall is None:
                        notes[name] = out
                        continue
                    samples[name].append((wall, peak, out))
            for name, *_ in cases:
                s = samples[name]
                row = {"file": os.path.basename(path), "bytes": os.path.getsize(path), "name": name,
                       "runs": len(s), "note": notes.get(name, "")}
                if s:
                    row["seconds"] = statistics.median(w for w, _, _ in s)
                    row["peak_mb"] = statistics.median(p for _, p, _ in s) / 1024
                    row["output"] = s[-1][2][:80]
                results.append(row)

    stamp = time.strftime("%Y%m%d-%H%M%S")
    with open(os.path.join(OUT, f"xmltv-{stamp}.json"), "w") as f:
        json.dump({"now": NOW, "idle_peak_mb": (idle[1] or 0) / 1024, "results": results}, f, indent=1)

    print(f"korvala-tool idle peak (empty input): {(idle[1] or 0) / 1024:.1f} MB; --now {NOW}")
    print(f"{'file':<24}{'MB':>8}  {'program':<16}{'runs':>5}{'median s':>10}{'peak MB':>9}  output / note")
    for r in results:
        secs = f"{r['seconds']:.2f}" if "seconds" in r else "-"
        peak = f"{r['peak_mb']:.0f}" if "peak_mb" in r else "-"
        print(f"{r['file']:<24}{r['bytes'] / 1e6:>8.1f}  {r['name']:<16}{r['runs']:>5}{secs:>10}{peak:>9}  "
              f"{r['note'] or r.get('output', '')}")

    print("\nratios (median wall time; peak memory against the plain file's size)")
    by = {}
    for r in results:
        by.setdefault(r["file"], {})[r["name"]] = r
    for file, rows in by.items():
        k = rows.get("korvala-tool")
        if not k or "seconds" not in k:
            continue
        npm = [r for n, r in rows.items() if n.startswith("npm") and "seconds" in r]
        line = [f"{file:<24}"]
        if npm:
            best = min(npm, key=lambda r: r["seconds"])
            line.append(f"fastest npm / korvala {best['seconds'] / k['seconds']:.1f}x ({best['name']})")
        e = rows.get("expat floor")
        if e and "seconds" in e:
            line.append(f"korvala / expat floor {k['seconds'] / e['seconds']:.2f}x")
        plain_bytes = k["bytes"] if not file.endswith(".gz") else by.get(file[:-3], {}).get("korvala-tool", {}).get(
            "bytes", 0)
        if plain_bytes:
            line.append(f"peak / plain size {k['peak_mb'] * 1024 * 1024 / plain_bytes:.2f}"
                        f" (less idle: {(k['peak_mb'] - (idle[1] or 0) / 1024) * 1024 * 1024 / plain_bytes:.2f})")
        print("  ".join(line))


if __name__ == "__main__":
    main()
