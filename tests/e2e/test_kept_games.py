# SPDX-License-Identifier: GPL-2.0-or-later
"""Kept games, live in pseudo-terminals: two runs played at once are both kept whole and listed
with their scores, --play best:N replays the kept file, and a keep folder that cannot be written
to is told at the end while the game goes on to its normal end."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import Terminal, quit_at_game_over, run_and_report  # noqa: E402

SLIVO = os.path.abspath(os.environ["SLIVO"]) if os.environ.get("SLIVO") else ""
QUESTION = "VUOI USARE IL JOYSTICK"
RUN_NAME = re.compile(r"^\d{8}-\d{6}-\d+\.slivo$")


def play_to_a_game_over(terminal, steer=False):
    """Answers the question and plays until the game over; with `steer`, typing keys all along,
    each of them a line of the recording."""
    terminal.wait_for(lambda t: QUESTION in t.text(), what="the question")
    terminal.send("N\r")
    end = time.monotonic() + 60
    while "SEI MORTO" not in terminal.text():
        if time.monotonic() > end:
            raise AssertionError("no game over:\n" + terminal.text())
        if steer:
            terminal.send("GGGG")
        terminal.pump(0.02)
    if steer:
        # A key that came just after the game over started the next game: play it out unsteered.
        terminal.pump(0.5)
        terminal.wait_for(lambda t: "SEI MORTO" in t.text(), timeout=60, what="the game over")


def fill_to_the_limit(terminal, games, limit):
    """Steers until the run's kept file has come within a line of `limit` bytes (a line that
    does not fit is cut off again), game after game: how long a game lasts depends on how fast
    the keys arrive."""
    terminal.wait_for(lambda t: QUESTION in t.text(), what="the question")
    terminal.send("N\r")
    end = time.monotonic() + 120
    while not any(os.path.getsize(os.path.join(games, n)) >= limit - 100
                  for n in os.listdir(games)):
        if time.monotonic() > end:
            raise AssertionError("the kept file never reached the limit:\n" + terminal.text())
        terminal.send("GGGG")  # at a game over, the next game
        terminal.pump(0.02)


@unittest.skipUnless(SLIVO, "SLIVO names the built program")
class KeptGamesTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="slivo-kept-")
        self.state = os.path.join(self.directory, "state")
        self.games = os.path.join(self.state, "slivo", "games")
        self.env = {"XDG_STATE_HOME": self.state, "HOME": self.directory}

    def tearDown(self):
        if os.path.isdir(self.games):
            os.chmod(self.games, 0o700)
        shutil.rmtree(self.directory, ignore_errors=True)

    def slivo(self, *args):
        env = dict(os.environ, **self.env)
        return subprocess.run([SLIVO, *args], env=env, capture_output=True, text=True, timeout=60)

    def test_two_runs_at_once_are_both_kept_and_listed(self):
        runs = []
        for index in range(2):
            folder = os.path.join(self.directory, f"run{index}")
            os.mkdir(folder)
            terminal = Terminal(env=self.env, cwd=folder)
            run_and_report(terminal, f"{shlex.quote(SLIVO)} --mute --speed 300 2> err", folder)
            runs.append((terminal, folder))
        try:
            # Both are live at once: both start before either ends.
            for terminal, _ in runs:
                play_to_a_game_over(terminal)
            self.assertEqual(len(os.listdir(self.games)), 2)
            for terminal, folder in runs:
                status, _ = quit_at_game_over(terminal, folder)
                self.assertEqual(status, 0)
        finally:
            for terminal, _ in runs:
                terminal.close()
        for _, folder in runs:
            with open(os.path.join(folder, "err")) as f:
                said = f.read()
            self.assertRegex(said, r"slivo: kept 1 game; best \d+, (1st|2nd) of your best "
                                   r"\(slivo --scores\)")
        names = sorted(os.listdir(self.games))
        self.assertEqual(len(names), 2)
        self.assertTrue(all(RUN_NAME.match(n) for n in names), names)
        self.assertEqual(os.stat(self.games).st_mode & 0o777, 0o700)

        table = self.slivo("--scores")
        self.assertEqual(table.returncode, 0, table.stderr)
        self.assertEqual(table.stderr, "")
        lines = table.stdout.splitlines()
        self.assertEqual(len(lines), 3, table.stdout)
        scores = []
        for line in lines[1:]:
            fields = line.split()
            self.assertIn(fields[-3], names)
            self.assertEqual(fields[-2:], ["game", "1"])
            scores.append(int(fields[1]))
            # The score listed is the one the file replays to.
            verified = self.slivo("--verify", os.path.join(self.games, fields[-3]))
            self.assertIn(f"highest score {fields[1]}\n", verified.stdout)
        self.assertEqual(scores, sorted(scores, reverse=True))

        # best:1 replays the first line's file: the same screen as that file's replay.
        best = self.slivo("--play", "best:1", "--headless")
        first = lines[1].split()[-3]
        direct = self.slivo("--play", os.path.join(self.games, first), "--headless")
        self.assertEqual(best.returncode, 0, best.stderr)
        self.assertEqual(best.stdout, direct.stdout)
        self.assertIn("SEI MORTO", best.stdout)
        last = self.slivo("--play", "last", "--headless")
        self.assertEqual(last.returncode, 0, last.stderr)
        self.assertEqual(self.slivo("--play", "best:3", "--headless").returncode, 2)
        # Replays keep nothing.
        self.assertEqual(len(os.listdir(self.games)), 2)

        # An edited file leaves the table with its line.
        edited = os.path.join(self.games, first)
        with open(edited) as f:
            text = f.read()
        with open(edited, "w") as f:
            f.write(re.sub(r"^check (\d+) [0-9A-F]{16}$", r"check \1 0123456789ABCDEF", text,
                           flags=re.M))
        table = self.slivo("--scores")
        self.assertEqual(table.returncode, 0)
        self.assertEqual(len(table.stdout.splitlines()), 2, table.stdout)
        self.assertIn(first, table.stderr)
        self.assertEqual(len(table.stderr.splitlines()), 1, table.stderr)

    def test_a_folder_that_cannot_be_written_is_told_and_the_game_goes_on(self):
        cases = [("the folder read-only", "", True), ("a file size limit", "prlimit --fsize=1024 ", False)]
        for name, before, read_only in cases:
            with self.subTest(name):
                os.makedirs(self.games, mode=0o700, exist_ok=True)
                if read_only:
                    os.chmod(self.games, 0o500)
                if os.geteuid() == 0 and read_only:
                    os.chmod(self.games, 0o700)
                    continue  # root writes there regardless
                folder = os.path.join(self.directory, "run")
                os.makedirs(folder, exist_ok=True)
                terminal = Terminal(env=self.env, cwd=folder)
                try:
                    run_and_report(terminal, f"{before}{shlex.quote(SLIVO)} --mute --speed 40 "
                                             f"2> err", folder)
                    if read_only:
                        play_to_a_game_over(terminal, steer=True)
                    else:
                        fill_to_the_limit(terminal, self.games, 1024)
                    # Q during play is no key of the game's: the game over that comes ends it.
                    status, modes_kept = quit_at_game_over(terminal, folder, timeout=120)
                finally:
                    terminal.close()
                os.chmod(self.games, 0o700)
                self.assertEqual(status, 0)
                self.assertTrue(modes_kept)
                with open(os.path.join(folder, "err")) as f:
                    said = f.read().splitlines()
                self.assertEqual(len(said), 1, said)
                self.assertRegex(said[0], r"^slivo: .*cannot keep this run")

    def test_no_keep_keeps_nothing(self):
        folder = os.path.join(self.directory, "run")
        os.mkdir(folder)
        terminal = Terminal(env=self.env, cwd=folder)
        try:
            run_and_report(terminal, f"{shlex.quote(SLIVO)} --mute --speed 300 --no-keep 2> err",
                           folder)
            terminal.wait_for(lambda t: QUESTION in t.text(), what="the question")
            terminal.send("N\r")
            terminal.wait_for(lambda t: "SEI MORTO" in t.text(), timeout=60, what="the game over")
            status, _ = quit_at_game_over(terminal, folder)
        finally:
            terminal.close()
        self.assertEqual(status, 0)
        self.assertFalse(os.path.exists(self.games) and os.listdir(self.games))
        self.assertEqual(self.slivo("--scores").stdout.splitlines()[0][:15], "No games kept y")


if __name__ == "__main__":
    unittest.main()
