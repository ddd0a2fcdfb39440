#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# A cast export, fed in order to a terminal emulator (pyte), ends on the characters of the replay's
# screen dump.
# Usage: cast_in_a_terminal.py SLIVO GOLDEN_FOLDER
import json
import os
import subprocess
import sys
import tempfile

try:
    import pyte
except ImportError:
    print("pyte is not installed (apt-get install python3-pyte)")
    sys.exit(77)

slivo, golden = sys.argv[1], sys.argv[2]
failures = 0
for recording in ("games.rec", "steering.rec", "quit.rec", "joystick.rec"):
    path = os.path.join(golden, recording)
    with tempfile.TemporaryDirectory() as folder:
        cast = os.path.join(folder, "out.cast")
        subprocess.run([slivo, "--play", path, "--export", cast], check=True)
        dump = subprocess.run([slivo, "--play", path, "--headless"], check=True,
                              capture_output=True, text=True).stdout
        with open(cast, encoding="utf-8") as lines:
            header = json.loads(lines.readline())
            screen = pyte.Screen(header["width"], header["height"])
            stream = pyte.Stream(screen)
            for line in lines:
                time, kind, data = json.loads(line)
                assert kind == "o"
                stream.feed(data)
    expected = [row for row in dump.split("\n")[:25]]
    shown = [row.rstrip() for row in screen.display]
    for number, (want, got) in enumerate(zip(expected, shown), 1):
        if want.rstrip() != got:
            print(f"{recording}: row {number}: expected {want.rstrip()!r}, the cast shows {got!r}")
            failures += 1
sys.exit(1 if failures else 0)
