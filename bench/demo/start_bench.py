#!/usr/bin/env python3
"""Start to first window of `korvala_iptv_player --demo`, first start (a fresh
data folder: the lab makes its media) and later start (the same folder again),
and start to the lab's address ("Demo kaynağı hazır"). Needs an X server
(xvfb-run) and xdotool.

Run: xvfb-run -a -s "-screen 0 1920x1080x24" python3 bench/demo/start_bench.py build/korvala_iptv_player
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import threading
import time


def visible_window():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Korvala IPTV Player$"],
                         capture_output=True, text=True)
    return out.stdout.strip()


def one_start(program, data_dir, timeout=240):
    started = time.monotonic()
    proc = subprocess.Popen([program, "--demo", "--data-dir", data_dir], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    ready = {}

    def read():
        for line in proc.stdout:
            if "Demo kaynağı hazır" in line and "lab" not in ready:
                ready["lab"] = time.monotonic() - started

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    window = None
    while time.monotonic() - started < timeout:
        if window is None and visible_window():
            window = time.monotonic() - started
        if window is not None and "lab" in ready:
            break
        if proc.poll() is not None:
            print(f"the program ended early (exit {proc.returncode})", flush=True)
            break
        time.sleep(0.02)
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return window, ready.get("lab")


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return "n/a"
    return f"{statistics.median(values):.2f} s ({min(values):.2f} to {max(values):.2f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    first, later = [], []
    for round_ in range(args.rounds):
        data_dir = tempfile.mkdtemp(prefix="demo-bench-")
        try:
            first.append(one_start(args.program, data_dir))
            later.append(one_start(args.program, data_dir))
            print(f"round {round_ + 1}: first {first[-1]}, later {later[-1]}", flush=True)
        finally:
            shutil.rmtree(data_dir, ignore_errors=True)
    for name, runs in (("first start", first), ("later start", later)):
        print(f"{name}: window {summary([w for w, _ in runs])}, lab ready {summary([l for _, l in runs])}")
        print("  runs:", ", ".join(f"window {w:.2f} s / lab {l if l is None else round(l, 2)} s"
                                   if w is not None else "no window" for w, l in runs))


if __name__ == "__main__":
    main()
