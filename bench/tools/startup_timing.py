#!/usr/bin/env python3
"""Start-up to the shown collection and a search keystroke, as the program itself times them.

Places the Release build's yendra in a program folder whose data folder holds 100,000 records and
20,000 icons, starts it on a private Xvfb display with YENDRA_TIMING=1, waits for the collection to
be shown, asks the program where its search box is (its geometry dump), clicks into it and types "b"
then "d", and reads the program's own figures from standard error. Prints them beside their references, measured in the same run:
  start-up   the sqlite3 command reading the same rows (SELECT * FROM records), as a whole process;
  keystroke  the matching step alone inside the same keystroke (the program times it apart).

    bench/tools/startup_timing.py [--build DIR] [--runs N]

Needs Xvfb and xdotool (scripts/setup installs both) and the build's bin/yendra and bin/yendra-data.
"""

import argparse
import json
import os
import queue
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_program  # noqa: E402  (the same records as the other whole-process figures)

ROOT = whole_program.ROOT
SCREEN = (1280, 1024)
SEARCH_BOX = "查找编辑框"  # the search box's object name in the program's geometry dump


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


def lines_of(stream):
    """The lines of a stream as a queue, read on a thread, so that waiting for one can time out."""
    lines = queue.Queue()

    def pump():
        for line in stream:
            lines.put(line)
        lines.put(None)

    threading.Thread(target=pump, daemon=True).start()
    return lines


def read_timing(lines, what, deadline):
    while True:
        try:
            line = lines.get(timeout=max(deadline - time.monotonic(), 0))
        except queue.Empty:
            break
        if line is None:
            break
        if line.startswith("yendra timing: " + what):
            return float(line.split()[-2])
    sys.exit(f"no '{what}' figure from the program")


def geometry(proc, dump, deadline):
    """The program's geometry dump (SIGUSR1): one JSON object per shown control or row."""
    if os.path.exists(dump):
        os.remove(dump)
    proc.send_signal(signal.SIGUSR1)
    while time.monotonic() < deadline:
        try:
            with open(dump, encoding="utf-8") as f:
                return [json.loads(line) for line in f]
        except (FileNotFoundError, json.JSONDecodeError):
            time.sleep(0.02)
    return []


def control(proc, dump, name, deadline):
    return next((c for c in geometry(proc, dump, deadline) if c["name"] == name and "row" not in c), None)


def click_into(proc, dump, name, env, deadline):
    """Clicks the middle of a shown control once two dumps in a row agree on where it is (the sidebar
    slides down after start-up), then waits until it has the keyboard focus, so no key is lost."""
    last = None
    while time.monotonic() < deadline:
        c = control(proc, dump, name, deadline)
        found = (c["x"] + c["w"] // 2, c["y"] + c["h"] // 2) if c else None
        if found and found == last:
            subprocess.run(["xdotool", "mousemove", str(found[0]), str(found[1]), "click", "1"], env=env, check=True)
            while time.monotonic() < deadline:
                c = control(proc, dump, name, deadline)
                if c and c.get("focus"):
                    return
                time.sleep(0.05)
        last = found
        time.sleep(0.1)
    sys.exit(f"the program never took keys in {name}")


def one_run(program, display, work):
    dump = os.path.join(work, "geometry.jsonl")
    env = dict(os.environ, DISPLAY=display, YENDRA_TIMING="1", YENDRA_GEOMETRY_FILE=dump, QT_QPA_PLATFORM="xcb",
               LANG="C.UTF-8")
    env.pop("WAYLAND_DISPLAY", None)
    xdo = ["xdotool"]
    # The pointer waits on the pull tab, so that the sidebar stays down once it is shown.
    subprocess.run(xdo + ["mousemove", str(SCREEN[0] // 2), "2"], env=env, check=True)
    proc = subprocess.Popen([os.path.join(program, "yendra")], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + 120
        lines = lines_of(proc.stderr)
        startup = read_timing(lines, "start-up", deadline)
        click_into(proc, dump, SEARCH_BOX, env, deadline)
        keystrokes = []
        for key in ("b", "d"):
            subprocess.run(xdo + ["type", key], env=env, check=True)
            matching = read_timing(lines, "search matching step", deadline)
            keystrokes.append((read_timing(lines, "search keystroke", deadline), matching))
        return startup, keystrokes
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            proc.kill()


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
            figures = one_run(program, display, work)
            reference = whole_program.run_once(["sqlite3", collection, "SELECT * FROM records"])
            if i > 0:
                runs.append(figures)
                references.append(reference[1] * 1000)
        startup = statistics.median(r[0] for r in runs)
        reading = statistics.median(references)
        print(f"start-up to the shown collection: median {startup:.1f} ms; sqlite3 reading the same rows "
              f"{reading:.1f} ms (whole process, wall); ratio {startup / reading:.2f}")
        for k, query in enumerate(("b", "bd")):
            stroke = statistics.median(r[1][k][0] for r in runs)
            step = statistics.median(r[1][k][1] for r in runs)
            ratio = statistics.median(r[1][k][0] / max(r[1][k][1], 1e-3) for r in runs)
            print(f"keystroke to '{query}' up to the repaint: median {stroke:.2f} ms; its matching step alone "
                  f"{step:.2f} ms; ratio {ratio:.2f}")
    finally:
        if xvfb:
            xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
