# SPDX-License-Identifier: GPL-2.0-or-later
"""The keys of a replay, live in a pseudo-terminal of 80x26: after each key the status line below the
page names the frame, and the page is the one the headless replay dumps at that frame (--at). Q
ends the replay with status 0 and the terminal handed back. A recording read from a named pipe
refuses a jump back past what it keeps, and stays; --play best:N starts at the first frame of
its game."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import Terminal, run_and_report, wait_for_status  # noqa: E402

SLIVO = os.path.abspath(os.environ["SLIVO"]) if os.environ.get("SLIVO") else ""
MAKE_CHECKED = os.environ.get("SLIVO_MAKE_CHECKED_RECORDING", "")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GOLDEN = os.path.join(SOURCE, "tests", "golden", "games.rec")  # 3000 frames, 39 game overs
LAST = 3000
FIVE_SECONDS = 91  # frames of the PC timer's rate
STATUS = re.compile(r"^replay  game (\d+)  \d+:\d\d\.\d  frame (\d+)(?:/(\d+))?  ")
# Generous: a loaded machine may take its time, and nothing here depends on it.
WAIT = 60.0

HOME, END, LEFT = "\x1b[H", "\x1b[F", "\x1b[D"


class Dumps:
    """The headless replay's screen dump of a recording at a frame, each made once."""

    def __init__(self, recording):
        self.recording = recording
        self.made = {}

    def at(self, frame):
        if frame not in self.made:
            run = subprocess.run([SLIVO, "--play", self.recording, "--headless", "--at", str(frame)],
                                 capture_output=True, text=True, timeout=120)
            assert run.returncode == 0, run.stderr
            lines = run.stdout.split("\n")
            assert lines[25] == "--", run.stdout
            self.made[frame] = lines
        return self.made[frame]


def status(terminal):
    """(game, frame, last or None, the whole line) from the row below the page, or None."""
    line = terminal.row(26)
    found = STATUS.match(line)
    if not found:
        return None
    last = int(found.group(3)) if found.group(3) else None
    return int(found.group(1)), int(found.group(2)), last, line


def page_is(terminal, dump):
    """The terminal's 25 rows are the dump's, characters and colours."""
    if [terminal.row(row) for row in range(1, 26)] != dump[:25]:
        return False
    for row in range(25):
        dumped = [int(dump[26 + row][2 * i:2 * i + 2], 16) & 0x7F for i in range(80)]
        if dumped != [terminal.attribute(row + 1, column) for column in range(1, 81)]:
            return False
    return True


@unittest.skipUnless(SLIVO, "SLIVO names the built program")
class ReplayControlsTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="slivo-controls-")
        self.terminal = Terminal(columns=80, rows=26)

    def tearDown(self):
        self.terminal.close()
        shutil.rmtree(self.directory, ignore_errors=True)

    def start(self, arguments, env=""):
        run_and_report(self.terminal, f"{env}{shlex.quote(SLIVO)} --mute {arguments}",
                       self.directory)

    def shows(self, dumps, frame, paused=True, says="", last=LAST):
        """Waits until the status names `frame` (and the last frame, the pause and `says`) and the
        page is the dump's at that frame."""
        dump = dumps.at(frame)

        def ready(t):
            seen = status(t)
            return (seen is not None and seen[1] == frame and seen[2] == last
                    and ("  paused" in seen[3]) == paused and says in seen[3]
                    and page_is(t, dump))

        self.terminal.wait_for(ready, timeout=WAIT,
                               what=f"frame {frame}{' paused' if paused else ''} {says!r}")
        return status(self.terminal)

    def paused_frame(self, last=LAST, says=""):
        """Once a key has paused the replay: the frame it stands on, its page checked."""
        t = self.terminal
        t.wait_for(lambda t: status(t) is not None and "  paused" in status(t)[3] and says in
                   status(t)[3], timeout=WAIT, what="the pause")
        frame = status(t)[1]
        self.shows(self.dumps, frame, says=says, last=last)
        return frame

    def wait_for_the_replay(self):
        # The line of the keys first, the status after a few seconds: either says it is up.
        self.terminal.wait_for(
            lambda t: t.alternate_screen() and ("Space pause" in t.row(26) or status(t)),
            timeout=WAIT, what="the replay with its line below the page")

    def quit(self):
        self.terminal.send("q")
        code, modes_kept = wait_for_status(self.directory, timeout=WAIT, terminal=self.terminal)
        self.assertEqual(code, 0)
        self.assertTrue(modes_kept, "the terminal's modes were not given back")
        self.terminal.pump(0.1)
        self.assertFalse(self.terminal.alternate_screen(), "left on the alternate screen")
        self.assertTrue(self.terminal.cursor_visible(), "the cursor was left hidden")

    def test_each_key_lands_on_the_frame_the_status_names_with_its_page(self):
        self.dumps = Dumps(GOLDEN)
        t = self.terminal
        self.start("--play " + shlex.quote(GOLDEN))
        self.wait_for_the_replay()
        t.send(" ")
        paused = self.paused_frame()
        # (key, the frame it lands on, part of the status line), one after another, paused.
        steps = [
            (".", paused + 1, ""),
            (".", paused + 2, ""),
            (",", paused + 1, ""),
            (END, LAST, ""),
            (",", LAST - 1, ""),   # on the last frame, a key moves it rather than ending it
            (END, LAST, ""),
            (".", LAST, "the last frame"),
            (HOME, 0, ""),
            (",", 0, "at frame 0"),
            ("5", LAST * 5 // 10, ""),  # the end line was read ahead: the digits work at once
            (LEFT, LAST * 5 // 10 - FIVE_SECONDS, ""),
            (END, LAST, ""),
            ("9", LAST * 9 // 10, ""),
        ]
        for number, (key, frame, says) in enumerate(steps, 1):
            t.send(key)
            try:
                self.shows(self.dumps, frame, says=says)
            except AssertionError as error:
                raise AssertionError(f"step {number}, key {key!r}: {error}") from None
        self.quit()

    def test_a_pipe_refuses_a_jump_back_past_what_it_keeps_and_stays(self):
        # The golden recording with a long comment after each line: 1.8 MB through a named pipe,
        # which keeps the last 1 MiB it read to go back to.
        with open(GOLDEN) as f:
            lines = f.read().splitlines()
        padded = "".join(line + "\n" + ("# " + "x" * 2000 + "\n" if i > 2 else "")
                         for i, line in enumerate(lines))
        fifo = os.path.join(self.directory, "pipe")
        os.mkfifo(fifo)

        def write():
            try:
                with open(fifo, "w") as out:
                    out.write(padded)
            except BrokenPipeError:
                pass

        writer = threading.Thread(target=write, daemon=True)
        writer.start()
        self.dumps = Dumps(GOLDEN)
        t = self.terminal
        self.start("--play " + shlex.quote(fifo))
        self.wait_for_the_replay()
        t.send(" ")
        # A pipe's end is not known until read: the digits say so and stay.
        t.send("5")
        paused = self.paused_frame(last=None, says="the end is not read yet")
        t.send(END)
        self.shows(self.dumps, LAST)
        t.send(HOME)
        self.shows(self.dumps, LAST, says="cannot go back that far")
        t.send(",")
        self.shows(self.dumps, LAST - 1)
        self.assertGreater(LAST - 1, paused)
        self.quit()
        writer.join(timeout=WAIT)

    @unittest.skipUnless(MAKE_CHECKED, "SLIVO_MAKE_CHECKED_RECORDING names the generator")
    def test_best_n_starts_at_the_first_frame_of_its_game(self):
        state = os.path.join(self.directory, "state")
        games = os.path.join(state, "slivo", "games")
        os.makedirs(games, mode=0o700)
        os.chmod(games, 0o700)
        kept = os.path.join(games, "20260101-000003-1.slivo")
        with open(kept, "w") as out:
            subprocess.run([MAKE_CHECKED, "3000", "3"], stdout=out, check=True, timeout=120)
        env = dict(os.environ, XDG_STATE_HOME=state)
        table = subprocess.run([SLIVO, "--scores"], env=env, capture_output=True, text=True,
                               timeout=120)
        self.assertEqual(table.returncode, 0, table.stderr)
        ranks = table.stdout.splitlines()[1:3]
        self.dumps = Dumps(kept)
        for rank, line in enumerate(ranks, 1):
            fields = line.split()
            number = int(fields[-1])
            self.assertGreater(number, 1, "a later game of the run, not its first")
            with self.subTest(rank=rank, game=number):
                self.terminal.close()
                self.terminal = Terminal(columns=80, rows=26)
                # Space typed ahead is the replay's first key: it pauses where the replay starts.
                self.start(f"--play best:{rank}", env=f"XDG_STATE_HOME={shlex.quote(state)} ")
                self.terminal.send(" ")
                frame = self.paused_frame()
                self.assertEqual(status(self.terminal)[0], number)
                # The first frame after the last game over's wait: the frame before still shows it.
                self.assertTrue(any("SEI MORTO" in row for row in self.dumps.at(frame - 1)[:25]))
                self.assertFalse(any("SEI MORTO" in row for row in self.dumps.at(frame)[:25]))
                self.quit()


if __name__ == "__main__":
    unittest.main()
