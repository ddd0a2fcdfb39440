# SPDX-License-Identifier: GPL-2.0-or-later
"""What the window's measurement scripts share: their command line, and an X server of their own."""

import atexit
import os
import shutil
import subprocess
import tempfile


def split_arguments(argv):
    """PROGRAM [NUMBER] [-- SLIVO OPTIONS]: the arguments before `--`, and the options after it."""
    if "--" in argv:
        return argv[:argv.index("--")], argv[argv.index("--") + 1:]
    return argv, []


def start_xvfb(*options):
    """An Xvfb at 1280x1024 on a display number it chooses; the process and an environment for a
    program to run on it (no sound device, and its games kept in a folder of its own, removed at
    exit, so that a measurement never enters the user's best games)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             *options, "-nolisten", "tcp", "-noreset"],
                            pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = ":" + pipe.readline().strip()
    state = tempfile.mkdtemp(prefix="slivo-bench-state-")
    atexit.register(shutil.rmtree, state, ignore_errors=True)
    return xvfb, dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_STATE_HOME=state)
