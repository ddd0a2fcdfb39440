# SPDX-License-Identifier: GPL-2.0-or-later
"""A real pseudo-terminal with an interactive shell in it, read through pyte as a person would see it.

The shell does job control, so Ctrl-Z and fg work as they do for a user; pyte keeps the screen
(characters, colours, cursor). pyte has no alternate screen of its own, so the screen here adds one
as terminals have it: the shell's screen is kept aside while a program shows its own, and comes back
when the program leaves it. Whether the alternate screen is in force is read from the bytes the
program wrote.
"""

import atexit
import fcntl
import os
import pty
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time
from collections import defaultdict
import tempfile

try:
    import pyte
    from pyte.screens import Cursor
except ImportError:  # pragma: no cover - scripts/test installs it, so CI always runs these
    print("skipped: the end-to-end tests need python3-pyte (apt-get install python3-pyte)")
    sys.exit(77)  # CTest's skip

# PC colours as pyte reports them for true-colour output.
PC_RGB = ["000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
          "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"]

_ALTERNATE = re.compile(rb"\x1b\[\?(?:1049|1047|47)([hl])")


class Timeout(AssertionError):
    pass


class AlternateScreen(pyte.Screen):
    """A pyte screen with the alternate screen of private modes 1049, 1047 and 47: entering it keeps
    the primary screen aside (1049 also saves the cursor's place) and shows a blank one; leaving it
    brings the primary screen back, and keeps what the alternate one showed last in `left_page`.
    Whether the cursor is shown belongs to the terminal, not to a screen, so it is not saved."""

    _MODES = (1049, 1047, 47)

    def __init__(self, columns, lines):
        self._primary = None
        self.left_page = None
        super().__init__(columns, lines)

    def reset(self):
        super().reset()
        self._primary = None

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and any(mode in self._MODES for mode in modes):
            self._enter_alternate(save_cursor=1049 in modes)
            modes = [mode for mode in modes if mode not in self._MODES]
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and any(mode in self._MODES for mode in modes):
            self._leave_alternate()
            modes = [mode for mode in modes if mode not in self._MODES]
        super().reset_mode(*modes, **kwargs)

    def _enter_alternate(self, save_cursor):
        if self._primary is not None:
            return
        cursor = self.cursor
        saved = Cursor(cursor.x, cursor.y, cursor.attrs) if save_cursor else None
        self._primary = (self.buffer, saved)
        self.buffer = defaultdict(self.buffer.default_factory)
        self.dirty.update(range(self.lines))

    def _leave_alternate(self):
        if self._primary is None:
            return
        self.left_page = self.display
        self.buffer, saved = self._primary
        self._primary = None
        if saved is not None:
            self.cursor.x, self.cursor.y, self.cursor.attrs = saved.x, saved.y, saved.attrs
            self.ensure_hbounds()
            self.ensure_vbounds()
        self.dirty.update(range(self.lines))


def _default_signals(controlling_terminal=False):
    """In a new child: every signal as a login gives it to a user, whatever the test was started
    with (a background job ignores SIGINT and SIGQUIT; Python ignores SIGPIPE and SIGXFSZ), since
    the program keeps a signal ignored that it found ignored."""
    for number in range(1, signal.NSIG):
        if number not in (signal.SIGKILL, signal.SIGSTOP):
            try:
                signal.signal(number, signal.SIG_DFL)
            except (OSError, ValueError):
                pass
    signal.pthread_sigmask(signal.SIG_SETMASK, [])
    if controlling_terminal:
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)


# Every game played in these terminals is kept: in a folder of the tests', never the user's. It goes
# as the tests' process ends, when every test has ended its terminals' programs; not as a child
# forked from it ends, should its exec fail.
KEPT_STATE = tempfile.mkdtemp(prefix="slivo-e2e-state-")
_KEEPER = os.getpid()


@atexit.register
def _remove_kept_state():
    if os.getpid() == _KEEPER:
        shutil.rmtree(KEPT_STATE, ignore_errors=True)


class Terminal:
    """An interactive shell in a new pseudo-terminal; or, given `program` (an argument list), that
    program alone in it, the terminal its controlling terminal unless `controlling` is false."""

    def __init__(self, columns=80, rows=25, env=None, cwd=None, program=None, controlling=True):
        self.columns, self.rows = columns, rows
        environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", "/tmp"),
            "TERM": "xterm-256color",
            "COLORTERM": "truecolor",
            "LANG": "C.UTF-8",
            "PS1": "$ ",
            "ESCDELAY": "25",
            "XDG_STATE_HOME": KEPT_STATE,
        }
        environment.update(env or {})
        self.process = None
        if program is None:
            pid, fd = pty.fork()
            if pid == 0:
                _default_signals()
                if cwd:
                    os.chdir(cwd)
                os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], environment)
        else:
            fd, slave = pty.openpty()
            fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            self.process = subprocess.Popen(
                program, stdin=slave, stdout=slave, stderr=slave, env=environment, cwd=cwd,
                start_new_session=True,
                preexec_fn=lambda: _default_signals(controlling_terminal=controlling))
            os.close(slave)
            pid = self.process.pid
        self.shell_pid, self.fd = pid, fd
        self.set_size(columns, rows)
        self.screen = AlternateScreen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()
        if program is None:
            self.wait_for(lambda t: "$" in t.text(), what="the shell's prompt")

    # --- output ---------------------------------------------------------------------------
    def pump(self, seconds=0.05):
        """Reads what the programs wrote for up to `seconds`."""
        if self.fd is None:
            time.sleep(seconds)
            return
        end = time.monotonic() + seconds
        while True:
            left = max(0.0, end - time.monotonic())
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.raw += data
            self.stream.feed(data)

    def wait_for(self, predicate, timeout=10.0, what="the expected screen"):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.02)
            if predicate(self):
                return
        raise Timeout(f"timed out waiting for {what}; the screen:\n{self.text()}")

    def text(self):
        return "\n".join(self.screen.display)

    def row(self, row):
        """Row `row` (1-based) as text."""
        return self.screen.display[row - 1]

    def at(self, row, column, length):
        return self.row(row)[column - 1:column - 1 + length]

    def cell(self, row, column):
        return self.screen.buffer[row - 1][column - 1]

    def attribute(self, row, column):
        """The PC attribute a cell shows, from its true colours (blink in bit 7)."""
        cell = self.cell(row, column)
        fg = PC_RGB.index(cell.fg) if cell.fg in PC_RGB else None
        bg = PC_RGB.index(cell.bg) if cell.bg in PC_RGB else None
        if fg is None or bg is None or bg > 7:
            return None
        return fg + 16 * bg + (128 if getattr(cell, "blink", False) else 0)

    def alternate_screen(self):
        found = _ALTERNATE.findall(bytes(self.raw))
        return bool(found) and found[-1] == b"h"

    def cursor_visible(self):
        return not self.screen.cursor.hidden

    def cursor(self):
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    # --- input ----------------------------------------------------------------------------
    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        os.write(self.fd, data)

    def run(self, command):
        self.send(command + "\r")

    def set_size(self, columns, rows):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def resize(self, columns, rows):
        """Resizes as a terminal window would: the kernel tells the foreground job (SIGWINCH)."""
        self.columns, self.rows = columns, rows
        self.screen.resize(rows, columns)
        self.set_size(columns, rows)

    def descendants(self, pid=None):
        pid = self.shell_pid if pid is None else pid
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                children = [int(p) for p in f.read().split()]
        except FileNotFoundError:
            return []
        found = []
        for child in children:
            found += [child] + self.descendants(child)
        return found

    def program_pid(self, program, timeout=5.0):
        """The process id of `program` (a path) started from the shell."""
        name = os.path.basename(program)[:15]
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for pid in self.descendants():
                try:
                    with open(f"/proc/{pid}/comm") as f:
                        if f.read().strip() == name:
                            return pid
                except FileNotFoundError:
                    pass
            time.sleep(0.02)
        raise Timeout(f"{program} did not start")

    def hang_up(self):
        """Closes the terminal as a closed terminal window does: the master side goes away."""
        os.close(self.fd)
        self.fd = None

    def close(self):
        if self.process is not None:
            if self.process.poll() is None:
                self.process.kill()
            self.process.wait()
        else:
            # A program that failed to end must not outlive the test (its terminal's hang-up is
            # what it failed to hear).
            for pid in self.descendants():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            try:
                os.kill(self.shell_pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                os.waitpid(self.shell_pid, 0)
            except ChildProcessError:
                pass
        if self.fd is not None:
            os.close(self.fd)


def run_and_report(terminal, command, directory):
    """Starts `command` from the shell, so that afterwards the shell writes its exit status and the
    terminal's modes before and after into `directory`."""
    for name in ("before", "after", "status"):
        path = os.path.join(directory, name)
        if os.path.exists(path):
            os.remove(path)
    before, after, status = (os.path.join(directory, n) for n in ("before", "after", "status"))
    # One job: when the program stops (Ctrl-Z), the script around it stops with it. The script
    # outlives a signal sent to the whole job (kill %1) to report the status: a caught signal is
    # the default again in the program. No core file of a program killed by a signal is left.
    script = (f"trap : HUP INT TERM; ulimit -c 0; stty -g > {before}; {command}; "
              f"echo $? > {status}; stty -g > {after}")
    terminal.run("sh -c " + shlex.quote(script))


def quit_at_game_over(terminal, directory, timeout=60.0):
    """Types Q at the game over until the program ends, and returns wait_for_status's answer.

    The game throws away the keys typed as its message goes up, so a single Q may come too early
    on a loaded machine; Q is the only key sent, so a later one can only end the program."""
    end = time.monotonic() + timeout
    while True:
        terminal.send("Q")
        try:
            return wait_for_status(directory, timeout=0.5, terminal=terminal)
        except Timeout:
            if time.monotonic() > end:
                raise


def wait_for_status(directory, timeout=10.0, terminal=None):
    path = os.path.join(directory, "after")
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if terminal is not None:
            terminal.pump(0.02)
        else:
            time.sleep(0.02)
        if os.path.exists(path) and os.path.getsize(path) > 0:
            with open(os.path.join(directory, "status")) as f:
                status = int(f.read())
            with open(os.path.join(directory, "before")) as f:
                before = f.read()
            with open(path) as f:
                return status, before == f.read()
    raise Timeout("the program did not end" + ("" if terminal is None else ":\n" + terminal.text()))
