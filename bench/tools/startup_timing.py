#!/usr/bin/env python3
"""Start-up to the shown collection and a search keystroke, as the program itself times them.

Places the Release build's yendra in a program folder whose data folder holds 100,000 records and
20,000 icons, starts it on a private Xvfb display with YENDRA_TIMING=1, waits for the collection to
be shown, clicks into the search box and types "b" then "d", and reads the program's own figures
from standard error. Prints them beside their references, measured in the same run:
  start-up   the sqlite3 command reading the same rows (SELECT * FROM records), as a whole process;
  keystroke  the matching step alone over 100,000 records (bench_search's BM_Keystroke, same query).

    bench/tools/startup_timing.py [--build DIR] [--runs N]

Needs Xvfb and xdotool (scripts/setup installs both) and the build's bin/yendra, bin/yendra-data
and bench/search/bench_search.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_program  # noqa: E402  (the same records as the other whole-process figures)

ROOT = whole_program.ROOT
SCREEN = (1280, 1024)
SIDEBAR_WIDTH = 260
SEARCH_BOX = (129 + 45, 100 + 5 + 11)  # the search box's middle inside the sidebar


def png(width, height, rgba):
    """A PNG of one colour, made without any imaging library."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\0" + bytes(rgba) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def add_icons(path, size, count):
    """Appends count distinct pictures to an icon-list file, keeping the ones it holds."""
    with open(path, "rb") as f:
        data = f.read()
    header, body = data[:8], data[8:]
    magic, version, width, height, held = struct.unpack("<4sIIII", body[:20])
    assert magic == b"YICL" and (width, height) == (size, size)
    images = body[20:]
    for i in range(count):
        picture = png(size, size, (i % 251, (i // 251) % 251, 128, 255))
        images += struct.pack("<I", len(picture)) + picture
    with open(path, "wb") as f:
        f.write(header + struct.pack("<4sIIII", magic, version, width, height, held + count) + images)


def make_folder(build, work, records, icons):
    program = os.path.join(work, "program")
    os.makedirs(program)
    shutil.copy(os.path.join(build, "bin", "yendra"), program)
    data = os.path.join(program, "data")
    tool = os.path.join(build, "bin", "yendra-data")
    subprocess.run([tool, "init", data], check=True)
    lists = {44: "d4b461cdad71494ad3b7b305ca98fbad.ud", 26: "095b91c81686b44d664d676761ab60ba.ud"}
    for size, name in lists.items():
        add_icons(os.path.join(data, name), size, icons)
    lines = os.path.join(work, "records.jsonl")
    whole_program.make_in_child("records", lines, records)
    # Every bookmark gets one of the new pictures (2 and up).
    with open(lines, encoding="utf-8") as f, open(lines + ".icons", "w", encoding="utf-8") as out:
        for line in f:
            r = json.loads(line)
            if r["j"] == 1:
                r["j"] = 2 + r["rec"] % icons
            out.write(json.dumps(r, ensure_ascii=False) + "\n")
    subprocess.run([tool, "load", data, lines + ".icons"], check=True)
    return program, os.path.join(data, whole_program.COLLECTION)


def start_display():
    """A private Xvfb on the first display number from 200 up that nothing holds."""
    for number in range(200, 300):
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten",
                                 "tcp"], stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{number}") or xvfb.poll() is not None:
                break
            time.sleep(0.05)
        if xvfb.poll() is None:
            return xvfb, f":{number}"
    sys.exit("no free display for Xvfb")


def read_timing(stream, what, deadline):
    while time.monotonic() < deadline:
        line = stream.readline()
        if not line:
            break
        if line.startswith("yendra timing: " + what):
            return float(line.split()[-2])
    sys.exit(f"no '{what}' figure from the program")


def one_run(program, display):
    env = dict(os.environ, DISPLAY=display, YENDRA_TIMING="1", QT_QPA_PLATFORM="xcb", LANG="C.UTF-8")
    env.pop("WAYLAND_DISPLAY", None)
    proc = subprocess.Popen([os.path.join(program, "yendra")], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + 120
        startup = read_timing(proc.stderr, "start-up", deadline)
        x = (SCREEN[0] - SIDEBAR_WIDTH) // 2 + SEARCH_BOX[0]
        xdo = ["xdotool"]
        subprocess.run(xdo + ["mousemove", str(x), str(SEARCH_BOX[1]), "click", "1"], env=env, check=True)
        keystrokes = []
        for key in ("b", "d"):
            subprocess.run(xdo + ["type", key], env=env, check=True)
            keystrokes.append(read_timing(proc.stderr, "search keystroke", deadline))
        return startup, keystrokes
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            proc.kill()


def matching_step(build):
    """Milliseconds of BM_Keystroke for "b" and "bd" over 100,000 records."""
    out = subprocess.run([os.path.join(build, "bench", "search", "bench_search"), "--benchmark_filter=BM_Keystroke/[01]$",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    return [b["real_time"] for b in json.loads(out)["benchmarks"]]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="yendra-startup-")
    xvfb = None
    try:
        program, collection = make_folder(args.build, work, 100000, 20000)
        xvfb, display = start_display()
        runs = []
        references = []
        for i in range(args.runs + 1):
            figures = one_run(program, display)
            reference = whole_program.run_once(["sqlite3", collection, "SELECT * FROM records"])
            if i > 0:
                runs.append(figures)
                references.append(reference[1] * 1000)
        startup = statistics.median(r[0] for r in runs)
        reading = statistics.median(references)
        print(f"start-up to the shown collection: median {startup:.1f} ms; sqlite3 reading the same rows "
              f"{reading:.1f} ms (whole process, wall); ratio {startup / reading:.2f}")
        step = matching_step(args.build)
        for k, query in enumerate(("b", "bd")):
            stroke = statistics.median(r[1][k] for r in runs)
            print(f"keystroke to '{query}' up to the repaint: median {stroke:.2f} ms; the matching step alone "
                  f"{step[k]:.2f} ms; ratio {stroke / step[k]:.2f}")
    finally:
        if xvfb:
            xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
