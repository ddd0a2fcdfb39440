# SPDX-License-Identifier: GPL-2.0-or-later
"""CPU that `slivo --window` takes while a game is played, under Xvfb, and the pace it keeps.

Starts Xvfb and the program, answers the question with N and Enter, then keeps games going (a G,
which only stops the skier, every second; at the game over it starts the next game) and reads the
processor time of the program (all its threads) and of the X server from /proc over the run. The
program records its input (--record), and the frames of the recording over the time of play give
the pace.

Usage: python3 bench/window/cpu_while_playing.py BUILD/app/slivo [SECONDS] [-- SLIVO OPTIONS]
Needs Debian's xvfb and xdotool.
"""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

from bench_xvfb import split_arguments, start_xvfb


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    args, extra = split_arguments(sys.argv[1:])
    slivo = args[0]
    seconds = float(args[1]) if len(args) > 1 else 30.0

    xvfb, env = start_xvfb()
    # The recording's folder goes as the script ends, however it ends (the game ended first).
    folder = tempfile.mkdtemp(prefix="slivo-cpu-")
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
        xdo("windowfocus", "--sync", window)
        xdo("type", "N")
        xdo("key", "Return")
        entered = time.monotonic()
        time.sleep(1.0)

        start = time.monotonic()
        game_cpu, server_cpu = cpu_seconds(game.pid), cpu_seconds(xvfb.pid)
        while time.monotonic() - start < seconds:
            time.sleep(1.0)
            xdo("key", "G")
        elapsed = time.monotonic() - start
        game_cpu = cpu_seconds(game.pid) - game_cpu
        server_cpu = cpu_seconds(xvfb.pid) - server_cpu
        played = time.monotonic() - entered
        print(f"over {elapsed:.1f} s of play: slivo {100 * game_cpu / elapsed:.2f}% of a core, "
              f"Xvfb {100 * server_cpu / elapsed:.2f}%")
    finally:
        game.terminate()
        game.wait()
        xvfb.terminate()
        xvfb.wait()
    with open(recording) as lines:
        frames = [int(line.split()[1]) for line in lines if line.startswith("end ")]
    if frames:
        print(f"pace: {frames[-1]} frames in about {played:.1f} s, {frames[-1] / played:.2f} a second")


if __name__ == "__main__":
    main()
