"""End-to-end tests of the built slivo in a real pseudo-terminal, played through a job-control
shell as a person would: the question, the first and second game, steering, the crash and Q; a live
recording replayed headless gives the page the terminal showed. The ways out of the program, and
what each leaves behind, are the table of test_ways_out.py."""

import os
import shlex
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import Terminal, run_and_report, wait_for_status  # noqa: E402

SLIVO = os.environ.get("SLIVO", "")
# Fast enough that a game ends within seconds; the pace does not change the game.
SPEED = "100"
QUESTION = "VUOI USARE IL JOYSTICK"


def skier_column(terminal):
    """The column of the skier's head on row 19, or None."""
    index = terminal.row(19)[:29].find("O")
    return index + 1 if index >= 0 else None


def game_over(terminal):
    return terminal.at(10, 10, 9) == "SEI MORTO"


@unittest.skipUnless(SLIVO, "SLIVO names the built program")
class TerminalGameTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="slivo-e2e-")
        self.terminal = Terminal()

    def tearDown(self):
        self.terminal.close()

    def start(self, arguments="", environment=""):
        run_and_report(self.terminal, f"{environment} {shlex.quote(SLIVO)} {arguments}",
                       self.directory)
        self.terminal.wait_for(lambda t: t.at(13, 39, len(QUESTION)) == QUESTION,
                               what="the joystick question")

    def answer_no(self):
        t = self.terminal
        t.send("N")
        t.wait_for(lambda t: t.at(13, 63, 1) == "N", what="the echoed answer")
        t.send("\r")
        t.wait_for(lambda t: t.at(1, 31, 5) == "PUNTI", what="the fixed screen")

    def test_a_run_of_two_games_and_its_replay(self):
        recording = os.path.join(self.directory, "run.slivo")
        self.start(f"--speed {SPEED} --record {shlex.quote(recording)}")
        t = self.terminal
        self.assertTrue(t.alternate_screen())
        self.assertEqual(t.at(13, 61, 2), "? ")
        self.assertTrue(t.cursor_visible(), "the line editor shows the cursor")
        self.assertEqual(t.cursor(), (13, 63))
        self.assertEqual(t.attribute(13, 39), 0x07)

        self.answer_no()
        self.assertFalse(t.cursor_visible(), "no cursor during play")
        # The first game's fixed screen: black on light grey.
        self.assertEqual(t.attribute(1, 31), 0x70)
        self.assertEqual(t.attribute(25, 40), 0x70)

        # F steers left, H right.
        t.wait_for(lambda t: skier_column(t) is not None, what="the skier")
        start = skier_column(t)
        t.send("F")
        t.wait_for(lambda t: skier_column(t) is not None and skier_column(t) <= start - 3,
                   what="the skier moving left")
        left = skier_column(t)
        t.send("H")
        t.wait_for(lambda t: skier_column(t) is not None and skier_column(t) >= left + 3,
                   what="the skier moving right")
        t.send("G")

        t.wait_for(game_over, timeout=120, what="the crash")
        self.assertEqual(t.at(11, 5, 23), "UN TASTO PER CONTINUARE")
        self.assertEqual(t.attribute(10, 10), 0x0C)

        # Another key brings the second game, in light grey on black, without the question.
        time.sleep(0.3)
        t.send("x")
        t.wait_for(lambda t: not game_over(t) and t.at(1, 31, 5) == "PUNTI", what="the second game")
        self.assertEqual(t.attribute(1, 31), 0x07)
        self.assertNotIn(QUESTION, t.text())

        t.wait_for(game_over, timeout=120, what="the second crash")
        t.pump(0.5)
        shown = [t.row(row) for row in range(1, 26)]
        attributes = [[t.attribute(row, column) for column in range(1, 81)] for row in range(1, 26)]
        t.send("Q")
        # How the terminal is handed back is checked with every other way out in test_ways_out.py.
        status, _ = wait_for_status(self.directory, terminal=t, timeout=15)
        self.assertEqual(status, 0)

        replay = subprocess.run([SLIVO, "--play", recording, "--headless"], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(replay.returncode, 0, replay.stderr)
        lines = replay.stdout.split("\n")
        self.assertEqual(lines[25], "--")
        self.assertEqual(lines[:25], shown, "the replay's page differs from the terminal's")
        for row in range(25):
            dumped = [int(lines[26 + row][2 * i:2 * i + 2], 16) & 0x7F for i in range(80)]
            self.assertEqual(dumped, attributes[row], f"attributes of row {row + 1}")

    def test_no_color_leaves_the_terminal_its_own_colours(self):
        """NO_COLOR set and not empty (no-color.org): not one colour is sent, even to a true-colour
        terminal; the game is the same."""
        self.start("--mute", environment="NO_COLOR=1")
        t = self.terminal
        self.assertEqual(t.at(13, 61, 2), "? ")
        coloured = [(row, column) for row in range(1, 26) for column in range(1, 81)
                    if (t.cell(row, column).fg, t.cell(row, column).bg) != ("default", "default")]
        self.assertEqual(coloured, [])
        self.assertNotIn(b"\x1b[38;2;", bytes(t.raw))
        t.send("\x03")  # Break at the question ends the program
        status, _ = wait_for_status(self.directory, terminal=t, timeout=15)
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
