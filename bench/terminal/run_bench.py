#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Measures the terminal frontend over a minute of play in a pseudo-terminal.

A long recording (made here: the question answered, then steering and restarts) is replayed with
`slivo --play FILE --mute` at the game's own pace in the terminal frontend, twice: once plain, for CPU
time, peak memory and the time to the first frame, and once under strace, for write calls, bytes
and wake-ups. The bytes of each write are fed to a terminal emulator (pyte) to find the cells that
changed, and compared with what those cells alone need: for each run of changed cells one cursor
address, for each change of colour one colour sequence, and the UTF-8 of each glyph.

    bench/terminal/run_bench.py path/to/slivo [--frames N]

Needs Debian's python3, python3-pyte and strace.
"""

import argparse
import os
import pty
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import fcntl
import termios

import pyte

COLUMNS, ROWS = 80, 25
DEFAULT_FPS = 1193180 / 65536


def make_recording(path, frames):
    lines = ["slivo-recording 1", "clock 10:00:00.00", "key 0 N", "key 0 \\r"]
    # Steer back and forth; a key at the game over starts the next game.
    for frame in range(10, frames, 23):
        lines.append(f"key {frame} {'F' if (frame // 23) % 2 else 'H'}")
    lines.append(f"end {frames}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def spawn(argv, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    return pid, fd


def high_water_kib(pid):
    """The process's peak resident memory so far (VmHWM, which starts afresh at exec)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return 0


def drain(pid, fd, on_data=None, peak=None):
    """Reads the pty until the child ends; returns (status, rusage)."""
    while True:
        if peak is not None:
            # The last reading before the end: VmHWM only grows after exec, and a reading taken
            # between fork and exec would be the harness's own.
            peak[0] = high_water_kib(pid) or peak[0]
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if data and on_data:
                on_data(data)
            if not data:
                break
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            break
    if not done:
        done, status, usage = os.wait4(pid, 0)
    os.close(fd)
    return status, usage


def plain_run(slivo, recording, env):
    started = time.monotonic()
    first_frame = []
    seen = bytearray()

    def on_data(data):
        if not first_frame:
            seen.extend(data)
            if b"VUOI" in seen:
                first_frame.append(time.monotonic() - started)

    pid, fd = spawn([slivo, "--play", recording, "--mute"], env)
    peak = [0]
    status, usage = drain(pid, fd, on_data, peak)
    wall = time.monotonic() - started
    return {
        "status": os.waitstatus_to_exitcode(status),
        "wall": wall,
        "cpu": usage.ru_utime + usage.ru_stime,
        "user": usage.ru_utime,
        "peak_kib": peak[0],
        "first_frame": first_frame[0] if first_frame else None,
    }


WRITE = re.compile(r'^(\d+) +[\d:.]+ write\(1, "((?:\\x[0-9a-f]{2})*)"')
WAKE = re.compile(r"^(\d+) +[\d:.]+ (?:ppoll|poll|epoll_wait|select|pselect6|nanosleep|clock_nanosleep)\(")


NO_WAIT = re.compile(r"poll\(\[.*\], \d+, 0\)|\{tv_sec=0, tv_nsec=0\}")


def traced_run(slivo, recording, env, trace):
    argv = ["strace", "-f", "-tt", "-xx", "-s", "1000000", "-o", trace,
            "-e", "trace=write,ppoll,poll,epoll_wait,select,pselect6,nanosleep,clock_nanosleep",
            slivo, "--play", recording, "--mute"]
    pid, fd = spawn(argv, env)
    status, _ = drain(pid, fd)
    return os.waitstatus_to_exitcode(status)


def sgr_bytes(fg_changed, bg_changed, fg, bg):
    # The shortest 256-colour forms, one sequence per changed colour.
    n = 0
    if fg_changed:
        n += len(f"\x1b[38;5;{fg}m")
    if bg_changed:
        n += len(f"\x1b[48;5;{bg}m")
    return n


def needed_bytes(before, after):
    """What the changed cells alone need, from one screen state to the next."""
    total = 0
    style = None
    for row in range(ROWS):
        previous_changed = False
        for column in range(COLUMNS):
            old, new = before[row][column], after[row][column]
            if old == new:
                previous_changed = False
                continue
            if not previous_changed:
                total += len(f"\x1b[{row + 1};{column + 1}H")
            previous_changed = True
            data, fg, bg = new
            if style != (fg, bg):
                total += sgr_bytes(style is None or style[0] != fg, style is None or style[1] != bg,
                                   palette_index(fg), palette_index(bg))
                style = (fg, bg)
            total += len(data.encode())
    return total


def palette_index(colour):
    """The 256-colour index pyte's colour name stands for (the cube and greys, as the game uses)."""
    try:
        return pyte.graphics.FG_BG_256.index(colour, 16)
    except ValueError:
        return 0


def snapshot(screen):
    return [[(screen.buffer[r][c].data, screen.buffer[r][c].fg, screen.buffer[r][c].bg)
             for c in range(COLUMNS)] for r in range(ROWS)]


def analyse(trace, slivo_pid_hint=None):
    screen = pyte.Screen(COLUMNS, ROWS)
    stream = pyte.ByteStream(screen)
    writes = 0
    written = 0
    needed = 0
    wakes = 0
    with open(trace) as f:
        for line in f:
            m = WRITE.match(line)
            if m:
                data = bytes.fromhex(m.group(2).replace("\\x", ""))
                before = snapshot(screen)
                stream.feed(data)
                writes += 1
                after = snapshot(screen)
                written += len(data)
                needed += needed_bytes(before, after)
                continue
            # A wake-up is the end of a sleep: calls that were asked not to wait are none.
            if WAKE.match(line) and "resumed" not in line and not NO_WAIT.search(line):
                wakes += 1
    return {"writes": writes, "written": written, "needed": needed,
            "wakes": wakes}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("slivo")
    parser.add_argument("--frames", type=int, default=1100, help="about a minute at 18.2 a second")
    args = parser.parse_args()
    slivo = os.path.abspath(args.slivo)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
           "LANG": "C.UTF-8", "HOME": os.environ.get("HOME", "/tmp")}
    work = tempfile.mkdtemp(prefix="slivo-bench-")
    try:
        recording = os.path.join(work, "minute.slivo")
        make_recording(recording, args.frames)

        plain = plain_run(slivo, recording, env)
        # A short run tells the start-up's share of the CPU time from the cost of play itself.
        short_recording = os.path.join(work, "short.slivo")
        short_frames = 20
        make_recording(short_recording, short_frames)
        short = plain_run(slivo, short_recording, env)
        trace = os.path.join(work, "trace.txt")
        traced_status = traced_run(slivo, recording, env, trace)
        figures = analyse(trace)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    seconds = args.frames / DEFAULT_FPS
    print(f"frames played          {args.frames} ({seconds:.1f} s of play), status {plain['status']}"
          f" / {traced_status} under strace")
    print(f"wall time              {plain['wall']:.2f} s")
    print(f"CPU time               {plain['cpu'] * 1000:.0f} ms "
          f"({plain['user'] * 1000:.0f} ms in the program, the rest in the kernel), "
          f"{100 * plain['cpu'] / seconds:.3f} % of a core")
    steady = (plain["cpu"] - short["cpu"]) / ((args.frames - short_frames) / DEFAULT_FPS)
    print(f"  of that, start-up    {short['cpu'] * 1000:.0f} ms (a run of {short_frames} frames);"
          f" play alone {100 * steady:.3f} % of a core")
    print(f"write calls per frame  {figures['writes'] / args.frames:.3f} "
          f"({figures['writes']} in all, set-up and the first page included)")
    ratio = figures["written"] / figures["needed"] if figures["needed"] else float("nan")
    print(f"bytes per frame        {figures['written'] / args.frames:.1f} written, "
          f"{figures['needed'] / args.frames:.1f} needed by the changed cells: {ratio:.3f}x")
    print(f"wake-ups per second    {figures['wakes'] / seconds:.1f} "
          f"(frames per second {DEFAULT_FPS:.1f})")
    first = plain["first_frame"]
    print(f"time to first frame    {first * 1000:.1f} ms" if first is not None else
          "time to first frame    not seen")
    print(f"peak memory            {plain['peak_kib'] / 1024:.2f} MiB")


if __name__ == "__main__":
    main()
