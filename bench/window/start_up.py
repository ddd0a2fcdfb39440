# SPDX-License-Identifier: GPL-2.0-or-later
"""What `slivo --window` costs to start, under Xvfb: the time to the first frame that is not all
black on the screen, how often its window is mapped, and, once it runs, its X connections,
threads, peak memory and the mappings of a software OpenGL (LLVM, swrast) it holds.

Starts Xvfb with a black root, watches the root's children with xev, starts the program and polls
the root's pixels through shared memory (root_poller.py) from just before the program is started
until one is not black; the mean interval between polls, printed too, is the resolution of the
first-frame time. Two seconds after the start it reads /proc, and counts the program's sockets
whose other end is the X server's (by ss). Runs RUNS times and prints the median of each figure.

Usage: python3 bench/window/start_up.py BUILD/app/slivo [RUNS] [-- SLIVO OPTIONS]
Needs Debian's xvfb, x11-utils (xev) and iproute2 (ss).
"""

import os
import statistics
import subprocess
import sys
import time

from bench_xvfb import split_arguments, start_xvfb
from root_poller import RootPoller


def first_lit(env, slivo, extra):
    """Milliseconds from the start to a poll of the root with a pixel that is not black, and the
    poller's mean interval in milliseconds."""
    poller = RootPoller(env["DISPLAY"])
    # The first poll outside the timing: it maps the shared memory in the server.
    poller.lit()
    start = time.monotonic()
    game = subprocess.Popen([slivo, "--window", "--mute", *extra], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen, interval = poller.wait_lit(start)
    poller.close()
    return game, None if seen is None else 1000 * seen, 1000 * interval, start


def x_connections(pid, display):
    """How many of the process's sockets have the X server of `display` at their other end."""
    own = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            own.add(target[8:-1])
    listing = subprocess.run(["ss", "-xa"], capture_output=True, text=True).stdout
    server = f"/tmp/.X11-unix/X{display.lstrip(':')}"
    count = 0
    for line in listing.splitlines():
        fields = line.split()
        # Netid State Recv-Q Send-Q Local inode Peer inode: the server's ends name its socket.
        if len(fields) >= 8 and fields[4].lstrip("@") == server and fields[7] in own:
            count += 1
    return count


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
        game, lit, interval, start = first_lit(env, slivo, extra)
        time.sleep(max(0.0, start + 2.0 - time.monotonic()))
        threads, peak_mib, software_gl = status(game.pid)
        connections = x_connections(game.pid, env["DISPLAY"])
        game.terminate()
        game.wait()
        watch.terminate()
        maps = watch.communicate()[0].count("MapNotify")
        xvfb.terminate()
        xvfb.wait()
        figures.append((lit, maps, threads, peak_mib, software_gl, interval, connections))

    def median(index):
        return statistics.median(f[index] for f in figures if f[index] is not None)

    print(f"{runs} runs, medians: first frame not black after {median(0):.0f} ms "
          f"(each run: {', '.join(f'{f[0]:.1f}' for f in figures if f[0] is not None)}; "
          f"a poll every {median(5):.2f} ms); "
          f"window mapped {median(1):.0f} times; {median(2):.0f} threads; peak memory "
          f"{median(3):.1f} MiB; {median(4):.0f} mappings of LLVM or swrast; "
          f"{median(6):.0f} X connections")


if __name__ == "__main__":
    main()
