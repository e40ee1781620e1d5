#!/usr/bin/env python3
"""Runs the interface benchmarks (korvala-bench-ui, bench/ui) and prints their tables.

Every run is a fresh process with the real program in a 1280×720 window (under
Xvfb: the script wraps each run in xvfb-run when DISPLAY is not set):

- browser: the content browser on bench/m3u/gen_playlist.py's 500,000-entry
  playlist (bench/out/m3u/p500k.m3u, made once), opened in each mode from the
  dashboard by Enter and switched through every category by Down and Enter;
  the interface thread's longest busy stretch (10 ms timer, as korvala-tool's
  --gaps) over each step, the grouping time and the time to the first frame;
- scroll: the poster grid of the lab's /m3u/posters.m3u (one category of
  20,000 titles, each with its own poster), scrolled by a held Down key,
  PageDown, contentY steps, mouse flicks and jumps;
- player: from the key that chooses an entry to the first frame drawn, full
  screen (Enter) and preview (Space), on the lab's HLS and MP4 streams;
- cpu: the process's CPU share while the lab's 720p clip plays with software
  decoding (utime + stime of /proc/self/stat over wall time);
- search: the global search on the same 500,000-entry playlist: the name
  index's build time and memory, the longest busy stretch after each of ten
  letters typed at eight keys a second, and the time from the end of the
  300 ms wait to installed results for queries of 1, 2, 4 and 8 letters under
  "All" and "Movie".

- posters: the film browser on the lab's posters.m3u without poster
  addresses, the lab as the poster service: one 200-entry look-up run, the
  interface thread's longest busy stretch over it.

Every run uses the program's own (threaded) render loop. Mesa keeps the
shaders it compiles in bench/out/ui/shader-cache from run to run, as a user's
cache keeps them; one browser run with that cache emptied first shows the
first start after installing.

    python3 bench/ui/run_bench.py [--exe build/korvala-bench-ui]
        [--only browser,scroll,player,cpu,search,posters] [--rounds 3] [--player-rounds 7]
        [--scroll-seconds 20] [--cpu-seconds 15] [--entries 500000]

Tables are printed and written to bench/out/ui/results.md; the raw records of
each run (one JSON object per line) and its log (with the explanation of every
busy stretch over 30 ms) land in bench/out/ui/.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "bench", "out")
UI_OUT = os.path.join(OUT, "ui")
# Mesa's compiled shaders, kept from run to run as a user's cache keeps them.
SHADER_CACHE = os.path.join(UI_OUT, "shader-cache")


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


def load_average():
    return os.getloadavg()[0]


class Runs:
    """Runs the benchmark program and keeps the load average seen around each run."""

    def __init__(self, exe):
        self.exe = exe
        self.loads = []

    def run(self, label, args, env=None):
        cmd = [self.exe] + args
        if not os.environ.get("DISPLAY"):
            cmd = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"] + cmd
        os.makedirs(UI_OUT, exist_ok=True)
        before = load_average()
        log("%s: %s (load average %.2f)" % (label, " ".join(args), before))
        started = time.time()
        with open(os.path.join(UI_OUT, label + ".log"), "w", encoding="utf-8") as err:
            p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=err, text=True,
                               env=dict(os.environ, MESA_SHADER_CACHE_DIR=SHADER_CACHE, **(env or {})))
        after = load_average()
        self.loads += [before, after]
        with open(os.path.join(UI_OUT, label + ".jsonl"), "w", encoding="utf-8") as raw:
            raw.write(p.stdout)
        if p.returncode != 0:
            with open(os.path.join(UI_OUT, label + ".log"), encoding="utf-8") as err:
                raise SystemExit("%s failed (%d):\n%s" % (label, p.returncode, err.read()[-3000:]))
        log("  %.0f s, load average %.2f" % (time.time() - started, after))
        return [json.loads(line) for line in p.stdout.splitlines() if line.startswith("{")]

    def load_text(self):
        return "load average %.1f to %.1f" % (min(self.loads), max(self.loads)) if self.loads else ""


def med(values):
    return statistics.median(values) if values else float("nan")


def med_max(values, unit=" ms"):
    if not values:
        return "–"
    return "%.0f%s (%.0f)" % (med(values), unit, max(values))


def browser_tables(records_by_round):
    modes = []
    for records in records_by_round:
        for r in records:
            if r.get("phase") == "open" and r["mode"] not in modes:
                modes.append(r["mode"])
    rows = [
        "| mode | categories / titles of the first | grouping (screen shown → lists replaced) | replacing the lists "
        "| Enter → first frame of the lists | longest busy stretch, opening | switching: longest busy stretch "
        "| switching: Enter → next frame | closing: longest busy stretch |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    detail = ["| mode | category | titles | longest busy stretch (median of rounds, largest) "
              "| Enter handled in |", "|---|---|---|---|---|"]
    dash = [r for records in records_by_round for r in records if r.get("phase") == "dashboard"]
    for mode in modes:
        opens = [r for records in records_by_round for r in records if r.get("phase") == "open" and r["mode"] == mode]
        switches = [r for records in records_by_round for r in records
                    if r.get("phase") == "switch" and r["mode"] == mode]
        closes = [r for records in records_by_round for r in records
                  if r.get("phase") == "close" and r["mode"] == mode]
        o = opens[0]
        per_round_max = []
        for records in records_by_round:
            g = [r["gap"] for r in records if r.get("phase") == "switch" and r["mode"] == mode]
            if g:
                per_round_max.append(max(g))
        rows.append("| %s | %d / %s | %s | %s | %s | %s | median %.0f ms, largest %.0f (of %d switches) | %s | %s |" % (
            mode, o["categories"], format(o["titles"], ","),
            med_max([r["groupingMs"] for r in opens]), med_max([r["installMs"] for r in opens]),
            med_max([r["firstFrameMs"] for r in opens]), med_max([r["gap"] for r in opens]),
            med([r["gap"] for r in switches]), max(r["gap"] for r in switches) if switches else 0, len(switches),
            med_max([r["firstFrameMs"] for r in switches]), med_max([r["gap"] for r in closes])))
        for index in sorted({r["index"] for r in switches}):
            these = [r for r in switches if r["index"] == index]
            detail.append("| %s | %d | %s | %s | %s |" % (
                mode, index, format(these[0]["titles"], ","), med_max([r["gap"] for r in these]),
                med_max([r["keyMs"] for r in these])))
    head = []
    if dash:
        head.append("Dashboard load of the playlist (file): %s, longest busy stretch %s, peak %.0f MB." % (
            med_max([r["ms"] for r in dash]), med_max([r["gap"] for r in dash]), max(r["peakMb"] for r in dash)))
    peaks = [r["peakMb"] for records in records_by_round for r in records if r.get("phase") == "open"]
    if peaks:
        head.append("Peak memory after opening the three modes: %.0f MB." % max(peaks))
    return "\n".join(head + [""] + rows + ["", "Per category:", ""] + detail) + "\n"


SCROLL_NAMES = {
    "heldDown": "held Down (30 repeats/s)",
    "pageDown": "PageDown ×10",
    "contentYSteady": "contentY +40 px / 16 ms",
    "contentYScreens": "contentY +1 screen / 16 ms",
    "flicks": "mouse flicks ×15",
    "jumps": "jumps ×50 across the grid",
}


def scroll_table(records_by_round):
    starts = [r for records in records_by_round for r in records if r.get("phase") == "start"]
    lines = []
    if starts:
        lines.append("%s titles; at the first poster: %s delegates, resident %s MB." % (
            format(starts[0]["titles"], ","), starts[0]["delegates"], starts[0]["rssMb"]))
        lines.append("")
    lines += ["| way | moved | longest busy stretch | stretches over 25 ms | frames/s | longest between frames "
              "| delegates at once (most) | poster requests | resident before → after | peak |",
              "|---|---|---|---|---|---|---|---|---|---|"]
    for phase, name in SCROLL_NAMES.items():
        rs = [r for records in records_by_round for r in records if r.get("phase") == phase]
        if not rs:
            continue
        moved = "%s rows" % format(med([r["indexMoved"] for r in rs]) / max(rs[0]["columns"], 1), ",.0f") \
            if phase in ("heldDown", "pageDown") else "%s px" % format(med([r["pixelsMoved"] for r in rs]), ",.0f")
        lines.append("| %s | %s | %s | %s | %.0f | %s | %d | %s | %.0f → %.0f MB | %.0f MB |" % (
            name, moved, med_max([r["gap"] for r in rs]), med_max([r["longGaps"] for r in rs], ""),
            med([r["fps"] for r in rs]), med_max([r["longestFrameMs"] for r in rs]),
            max(r["delegatesMost"] for r in rs), format(med([r["posterRequests"] for r in rs]), ",.0f"),
            med([r["rssBeforeMb"] for r in rs]), med([r["rssAfterMb"] for r in rs]), max(r["peakMb"] for r in rs)))
    return "\n".join(lines) + "\n"


def player_table(records):
    lines = ["| stream | way | Enter/Space → first frame drawn, median | range | first round | "
             "→ player made | → picture decoded | no frame |", "|---|---|---|---|---|---|---|---|"]
    keys = []
    for r in records:
        if r.get("bench") == "player" and (r["stream"], r["way"]) not in keys:
            keys.append((r["stream"], r["way"]))
    for stream, way in keys:
        rs = [r for r in records if r.get("bench") == "player" and r["stream"] == stream and r["way"] == way]
        ok = [r for r in rs if not r["failed"] and r["frameMs"] >= 0]
        frames = [r["frameMs"] for r in ok]
        lines.append("| %s | %s | %s | %s | %s | %s | %s | %d of %d |" % (
            stream, "full screen" if way == "fullscreen" else "preview",
            "%.0f ms" % med(frames) if frames else "–",
            "%d to %d ms" % (min(frames), max(frames)) if frames else "–",
            "%d ms" % rs[0]["frameMs"] if rs[0]["frameMs"] >= 0 else "failed",
            "%.0f ms" % med([r["playerMs"] for r in ok]) if ok else "–",
            "%.0f ms" % med([r["decodedMs"] for r in ok]) if ok else "–",
            len(rs) - len(ok), len(rs)))
    return "\n".join(lines) + "\n"


def thread_group(name):
    for prefix, group in (("llvmpipe", "llvmpipe (GL drawing)"), ("av:", "ffmpeg decoder threads"),
                          ("mpv", "mpv threads"), ("QSGRender", "scene graph render thread")):
        if name.startswith(prefix):
            return group
    return name


def cpu_table(records_by_round):
    variants = []
    for records in records_by_round:
        for r in records:
            if r.get("bench") == "cpu" and r["variant"] not in variants:
                variants.append(r["variant"])
    lines = ["| what plays | CPU, % of one core (median, range) | of the 2-core machine | threads (% of one core) "
             "| decoding | dropped frames | load average |", "|---|---|---|---|---|---|---|"]
    for v in variants:
        rs = [r for records in records_by_round for r in records if r.get("bench") == "cpu" and r["variant"] == v]
        cpu = [r["cpuPercent"] for r in rs]
        groups = {}
        for r in rs:
            for name, share in r["threads"].items():
                groups.setdefault(thread_group(name), []).append(share / len(rs))
        top = sorted(((sum(s), g) for g, s in groups.items()), reverse=True)[:5]
        last = rs[-1]
        drops = ("%s / %s" % (last.get("frame-drop-count") or "0", last.get("decoder-frame-drop-count") or "0")
                 if "hwdec-current" in last else "–")
        lines.append("| %s | %.1f %% (%.1f to %.1f) | %.1f %% | %s | %s | %s | %s |" % (
            v, med(cpu), min(cpu), max(cpu), med(cpu) / 2, ", ".join("%s %.0f" % (g, s) for s, g in top),
            ("hwdec %s, %sx%s" % (last.get("hwdec-current") or "no", last.get("width"), last.get("height")))
            if "hwdec-current" in last else "–", drops, ", ".join(r["loadAverage"].split()[0] for r in rs)))
    return "\n".join(lines) + "\n"


def search_tables(records_by_round):
    index = [r for rs in records_by_round for r in rs if r.get("what") == "index"]
    typing = [r for rs in records_by_round for r in rs if r.get("what") == "typing"]
    queries = [r for rs in records_by_round for r in rs if r.get("what") == "query"]
    out = ["| Name index | build | memory | names ready after opening |", "|---|---|---|---|"]
    out.append("| %s entries | %s | %s | %s |" % (
        format(index[0]["entries"], ",") if index else "–", med_max([r["buildMs"] for r in index]),
        med_max([r["indexMb"] for r in index], " MB"), med_max([r["indexReadyMs"] for r in typing])))
    out += ["", "Typing \"%s\" at 8 keys a second: after each key, the longest busy stretch, and the "
            "most CPU time the interface thread itself used in one stretch (median over runs; largest "
            "in brackets)" % (typing[0]["typed"] if typing else ""), ""]
    if typing:
        keys = len(typing[0]["perKeyMs"])
        out.append("| " + " | ".join(typing[0]["typed"][i] if typing[0]["typed"][i] != " " else "␣"
                                     for i in range(keys)) + " | whole |")
        out.append("|" + "---|" * (keys + 1))
        out.append("| " + " | ".join(med_max([r["perKeyMs"][i] for r in typing], "")
                                     for i in range(keys)) + " | %s |" % med_max([r["longestMs"] for r in typing]))
        out.append("| " + " | ".join(med_max([r["perKeyCpuMs"][i] for r in typing], "")
                                     for i in range(keys)) + " | %s own CPU |" % med_max(
                                         [r["longestCpuMs"] for r in typing]))
    out += ["", "| Filter | Query | Results | wait's end → results installed | longest busy stretch | "
            "its most own CPU |", "|---|---|---|---|---|---|"]
    seen = []
    for r in queries:
        if (r["type"], r["query"]) not in seen:
            seen.append((r["type"], r["query"]))
    for type_, query in seen:
        rs = [r for r in queries if r["type"] == type_ and r["query"] == query]
        out.append("| %s | \"%s\" (%d) | %s | %s | %s | %s |" % (
            type_, query, len(query), format(rs[0]["results"], ","), med_max([r["medianMs"] for r in rs]),
            med_max([r["longestGapMs"] for r in rs]), med_max([r["mostCpuMs"] for r in rs])))
    return "\n".join(out) + "\n"


def posters_table(records_by_round):
    runs = [r for records in records_by_round for r in records if r.get("bench") == "posters"]
    rows = ["| searches / posters found | run (Enter → 200th answer) | longest busy stretch | its own CPU "
            "| most own CPU in a stretch | stretches over 25 ms | frames | peak memory |",
            "|---|---|---|---|---|---|---|---|"]
    rows.append("| %s / %s | %s | %s | %s | %s | %s | %s | %s |" % (
        runs[0]["searches"], runs[0]["titlesWithPoster"], med_max([r["runMs"] for r in runs]),
        med_max([r["gap"] for r in runs]), med_max([r["gapCpuMs"] for r in runs]),
        med_max([r["mostCpuMs"] for r in runs]), med_max([r["longGaps"] for r in runs], ""),
        med_max([r["frames"] for r in runs], ""), med_max([r["peakMb"] for r in runs], " MB")))
    return "\n".join(rows) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", default=os.path.join(ROOT, "build", "korvala-bench-ui"))
    ap.add_argument("--only", default="browser,scroll,player,cpu,search,posters")
    ap.add_argument("--rounds", type=int, default=3, help="processes per benchmark (browser, scroll, cpu)")
    ap.add_argument("--player-rounds", type=int, default=7, help="starts per stream and way in the player run")
    ap.add_argument("--scroll-seconds", type=int, default=20)
    ap.add_argument("--cpu-seconds", type=int, default=15)
    ap.add_argument("--entries", type=int, default=500000)
    ap.add_argument("--switches", type=int, default=100, help="at most this many category switches per mode")
    args = ap.parse_args()
    only = args.only.split(",")
    runs = Runs(os.path.abspath(args.exe))
    sections = []

    if "browser" in only:
        playlist = ensure_playlist(args.entries)
        # The first start after installing: Mesa compiles every shader the
        # views use (the runs after it find them in its cache, as a user's
        # later starts do).
        shutil.rmtree(SHADER_CACHE, ignore_errors=True)
        first = runs.run("browser-first-start", ["browser", "--playlist", playlist, "--switches", "3"])
        rounds = [runs.run("browser-%d" % (i + 1), ["browser", "--playlist", playlist,
                                                    "--switches", str(args.switches)])
                  for i in range(args.rounds)]
        sections.append("## Browser on %s entries (%d runs; medians, largest in brackets)\n\n%s\n"
                        "The first start after installing (Mesa's shader cache empty), one run:\n\n%s" % (
                            format(args.entries, ","), args.rounds, browser_tables(rounds),
                            browser_tables([first])))
    if "scroll" in only:
        rounds = [runs.run("scroll-%d" % (i + 1), ["scroll", "--seconds", str(args.scroll_seconds)])
                  for i in range(args.rounds)]
        sections.append("## Poster grid (%d runs; medians, largest in brackets)\n\n%s" % (
            args.rounds, scroll_table(rounds)))
    if "player" in only:
        records = runs.run("player", ["player", "--rounds", str(args.player_rounds)])
        sections.append("## First frame (%d starts per stream and way)\n\n%s" % (
            args.player_rounds, player_table(records)))
    if "cpu" in only:
        rounds = [runs.run("cpu-%d" % (i + 1), ["cpu", "--seconds", str(args.cpu_seconds)])
                  for i in range(args.rounds)]
        sections.append("## CPU while playing (%d runs of %d s each)\n\n%s" % (
            args.rounds, args.cpu_seconds, cpu_table(rounds)))

    if "search" in only:
        playlist = ensure_playlist(args.entries)
        rounds = [runs.run("search-%d" % (i + 1), ["search", "--playlist", playlist])
                  for i in range(args.rounds)]
        sections.append("## Global search on %s entries (%d runs)\n\n%s" % (
            format(args.entries, ","), args.rounds, search_tables(rounds)))

    if "posters" in only:
        rounds = [runs.run("posters-%d" % (i + 1), ["posters"]) for i in range(args.rounds)]
        sections.append("## A 200-entry poster run (%d runs)\n\n%s" % (args.rounds, posters_table(rounds)))

    text = "Machine: %d cores, %s.\n\n" % (os.cpu_count(), runs.load_text()) + "\n".join(sections)
    print(text, end="")
    os.makedirs(UI_OUT, exist_ok=True)
    with open(os.path.join(UI_OUT, "results.md"), "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
