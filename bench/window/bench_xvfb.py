# SPDX-License-Identifier: GPL-2.0-or-later
"""What the window's measurement scripts share: their command line, and an X server of their own."""

import os
import subprocess


def split_arguments(argv):
    """PROGRAM [NUMBER] [-- SLIVO OPTIONS]: the arguments before `--`, and the options after it."""
    if "--" in argv:
        return argv[:argv.index("--")], argv[argv.index("--") + 1:]
    return argv, []


def start_xvfb(*options):
    """An Xvfb at 1280x1024 on a display number it chooses; the process and an environment for a
    program to run on it (no sound device)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             *options, "-nolisten", "tcp", "-noreset"],
                            pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = ":" + pipe.readline().strip()
    return xvfb, dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
