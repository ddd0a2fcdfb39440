#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes a soak recording to stdout: a messy answer to the question, then random steering keys,
stray keys and bursts that overflow the key buffer, stick moves and button presses, for FRAMES.

  bench/soak/make_recording.py FRAMES [SEED] [--joystick] > FILE

Q and q never appear, so the run lasts to the end line; every other key also restarts a game over.
"""

import os
import random
import re
import sys


def scan_codes():
    """The PC's scan codes by name, read from the one table the program itself uses."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../console/scan_codes.h")
    with open(header, encoding="utf-8") as source:
        return {name: int(value) for name, value in
                re.findall(r"std::uint8_t k(\w+) = (\d+);", source.read())}


_SCAN = scan_codes()
LEFT, RIGHT, INS, DEL, HOME, END = (_SCAN[n] for n in ("Left", "Right", "Insert", "Delete", "Home", "End"))
CTRL_END, UP, DOWN, F1 = (_SCAN[n] for n in ("CtrlEnd", "Up", "Down", "F1"))


def scan(code):
    return "\\x00\\x%02X" % code


def char(c):
    """A key's text as the file writes it."""
    b = ord(c)
    if 0x20 < b < 0x7F and c not in "\\#":
        return c
    return "\\x%02X" % b


def answer_keys(first_letter, rng):
    """The answer typed with edits: a refused line, an overlong one, then the real one."""
    keys = [char(c) for c in "no, thanks"] + ["\\r"]  # the comma: "?Redo from start"
    keys += [char(rng.choice("abcxyz0123 ")) for _ in range(300)]  # past 255: beeps
    keys += [scan(HOME), scan(UP), "\\x1B"]  # beeps, then Esc erases the line
    keys += [char(first_letter), "e", "s", scan(LEFT), scan(INS), "Z", scan(END), "\\x08",
             scan(LEFT), scan(DEL), scan(RIGHT), scan(CTRL_END), "\\r"]
    return keys


def stray_key(rng):
    """Anything the game ignores: printable characters but Q and q, scan codes, control codes."""
    roll = rng.random()
    if roll < 0.6:
        return char(rng.choice([c for c in map(chr, range(33, 127)) if c not in "Qq"]))
    if roll < 0.9:
        return scan(rng.choice([LEFT, RIGHT, UP, DOWN, F1, HOME, END, INS, DEL]))
    return "\\x%02X" % rng.choice([3, 8, 9, 13, 27, 0xB3, 0xFF])


def main():
    args = [a for a in sys.argv[1:] if a != "--joystick"]
    joystick = "--joystick" in sys.argv[1:]
    if not args or not args[0].isdigit() or int(args[0]) <= 0:
        sys.exit("usage: make_recording.py FRAMES [SEED] [--joystick]")
    frames = int(args[0])
    rng = random.Random(int(args[1]) if len(args) > 1 else 1)
    out = sys.stdout
    out.write("slivo-recording 1\n")
    out.write("clock %02d:%02d:%02d.%02d\n" % (rng.randrange(24), rng.randrange(60),
                                               rng.randrange(60), rng.randrange(100)))
    for key in answer_keys("Y" if joystick else "N", rng):
        out.write("key 0 %s\n" % key)
    frame = 1
    lines = []
    released = []  # (frame, button) of pressed buttons still to let go
    while frame <= frames:
        f = str(frame)
        while released and released[0][0] <= frame:
            lines.append("button %s %d 0" % (f, released.pop(0)[1]))
        roll = rng.random()
        if roll < 0.55:
            lines.append("key %s %s" % (f, rng.choice("FGH")))
        elif roll < 0.65:
            lines.append("key %s %s" % (f, stray_key(rng)))
        elif roll < 0.67:
            # A burst: more keys in one frame than the buffer holds.
            lines.extend("key %s %s" % (f, rng.choice("FGH")) for _ in range(rng.randrange(10, 30)))
        elif roll < 0.9:
            counts = [rng.choice([0, 255, rng.randrange(256)]) for _ in range(4)]
            lines.append("stick %s %d %d %d %d" % (f, *counts))
        else:
            button = rng.randrange(1, 5)
            if all(b != button for _, b in released):
                lines.append("button %s %d 1" % (f, button))
                released.append((frame + rng.randrange(1, 40), button))
                released.sort()
        if len(lines) > 10000:
            out.write("\n".join(lines) + "\n")
            lines = []
        frame += rng.randrange(1, 9)
    lines.append("end %d" % frames)
    out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
