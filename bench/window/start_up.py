# SPDX-License-Identifier: GPL-2.0-or-later
"""What `slivo --window` costs to start, under Xvfb: the time to the first frame that is not all
black on the screen, how often its window is mapped, and, once it runs, its threads, peak memory
and the mappings of a software OpenGL (LLVM, swrast) it holds.

Starts Xvfb with a black root, watches the root's children with xev, starts the program and takes
screenshots of the root with xwd as fast as they come (each takes a few milliseconds, which is the
resolution of the first-frame time); two seconds after the start it reads /proc. Runs RUNS times
and prints the median of each figure.

Usage: python3 bench/window/start_up.py BUILD/app/slivo [RUNS] [-- SLIVO OPTIONS]
Needs Debian's xvfb, x11-apps (xwd) and x11-utils (xev).
"""

import statistics
import subprocess
import sys
import time

from bench_xvfb import split_arguments, start_xvfb


def first_lit(env, slivo, extra):
    """Milliseconds from the start to a root screenshot with a pixel that is not black."""
    start = time.monotonic()
    game = subprocess.Popen([slivo, "--window", "--mute", *extra], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lit = None
    while time.monotonic() - start < 10:
        shot = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True).stdout
        header = int.from_bytes(shot[0:4], "big")
        colours = int.from_bytes(shot[76:80], "big")
        if any(shot[header + 12 * colours:]):
            lit = 1000 * (time.monotonic() - start)
            break
    return game, lit, start


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as lines:
        for line in lines:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    with open(f"/proc/{pid}/maps") as maps:
        software_gl = sum(1 for line in maps if "llvm" in line.lower() or "swrast" in line)
    return int(fields["Threads"]), int(fields["VmHWM"].split()[0]) / 1024, software_gl


def main():
    args, extra = split_arguments(sys.argv[1:])
    slivo = args[0]
    runs = int(args[1]) if len(args) > 1 else 5

    figures = []
    for _ in range(runs):
        xvfb, env = start_xvfb("-br")
        watch = subprocess.Popen(["xev", "-root", "-event", "substructure"], env=env,
                                 stdout=subprocess.PIPE, text=True)
        time.sleep(0.3)
        game, lit, start = first_lit(env, slivo, extra)
        time.sleep(max(0.0, start + 2.0 - time.monotonic()))
        threads, peak_mib, software_gl = status(game.pid)
        game.terminate()
        game.wait()
        watch.terminate()
        maps = watch.communicate()[0].count("MapNotify")
        xvfb.terminate()
        xvfb.wait()
        figures.append((lit, maps, threads, peak_mib, software_gl))

    def median(index):
        return statistics.median(f[index] for f in figures if f[index] is not None)

    print(f"{runs} runs, medians: first frame not black after {median(0):.0f} ms "
          f"(each run: {', '.join(f'{f[0]:.0f}' for f in figures if f[0] is not None)}); "
          f"window mapped {median(1):.0f} times; {median(2):.0f} threads; peak memory "
          f"{median(3):.1f} MiB; {median(4):.0f} mappings of LLVM or swrast")


if __name__ == "__main__":
    main()
