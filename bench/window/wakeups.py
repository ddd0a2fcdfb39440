# SPDX-License-Identifier: GPL-2.0-or-later
"""How often `slivo --window` wakes up, under Xvfb with openbox: waiting at the first question,
playing (untouched, then with a G, which only stops the skier, typed every second), and minimised.

A wake-up is a context switch of any of the program's threads: the voluntary and nonvoluntary
switches of /proc/PID/task/*/status, summed over the threads, read at the start and the end of each
span (a thread that ends within a span is not counted). Playing, the frames of the recording over
the time of play give the wake-ups a frame.

Usage: python3 bench/window/wakeups.py BUILD/app/slivo [SECONDS A SPAN] [-- SLIVO OPTIONS]
Needs Debian's xvfb, xdotool and openbox.
"""

import atexit
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

from bench_xvfb import split_arguments, start_xvfb

KINDS = ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")


def switches(pid):
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as lines:
                for line in lines:
                    if line.startswith(KINDS):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def over(pid, seconds, during=None):
    """Wake-ups a second of `pid` over `seconds`; `during` is called once a second meanwhile."""
    before = switches(pid)
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        time.sleep(min(1.0, seconds - (time.monotonic() - start)))
        if during is not None:
            during()
    return (switches(pid) - before) / (time.monotonic() - start)


def main():
    args, extra = split_arguments(sys.argv[1:])
    slivo = args[0]
    seconds = float(args[1]) if len(args) > 1 else 10.0

    xvfb, env = start_xvfb()
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    # The recording's folder goes as the script ends, however it ends (the game ended first).
    folder = tempfile.mkdtemp(prefix="slivo-wakeups-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    recording = os.path.join(folder, "play.slivo")
    game = subprocess.Popen([slivo, "--window", "--mute", "--record", recording, *extra], env=env)
    try:
        window = b""
        for _ in range(200):
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Slivo$"],
                                    env=env, capture_output=True).stdout.split()
            if window:
                break
            time.sleep(0.05)
        window = window[0].decode()
        xdo = lambda *a: subprocess.run(["xdotool", *a], env=env, check=True)
        xdo("windowactivate", "--sync", window)
        time.sleep(1.0)
        question = over(game.pid, seconds)

        xdo("type", "N")
        xdo("key", "Return")
        entered = time.monotonic()
        time.sleep(1.0)
        playing = over(game.pid, seconds)
        keyed = over(game.pid, seconds, lambda: xdo("key", "G"))

        # Minimised, the game stands still: the frames recorded are those played until now.
        xdo("windowminimize", "--sync", window)
        played = time.monotonic() - entered
        time.sleep(1.0)
        minimised = over(game.pid, seconds)
    finally:
        game.terminate()
        game.wait()
        wm.terminate()
        wm.wait()
        xvfb.terminate()
        xvfb.wait()
    with open(recording) as lines:
        frames = [int(line.split()[1]) for line in lines if line.startswith("end ")]
    pace = frames[-1] / played if frames else float("nan")
    print(f"wake-ups a second, {seconds:.0f} s each: at the question {question:.1f}; "
          f"playing {playing:.1f} ({playing / pace:.2f} a frame at {pace:.2f} frames a second), "
          f"with a G typed every second {keyed:.1f} ({keyed / pace:.2f} a frame); "
          f"minimised {minimised:.1f}")


if __name__ == "__main__":
    main()
