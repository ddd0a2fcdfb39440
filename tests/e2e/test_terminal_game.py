# SPDX-License-Identifier: GPL-2.0-or-later
"""End-to-end tests of the built slivo in a real pseudo-terminal, played through a job-control
shell as a person would: the question, the first and second game, steering, the crash and Q; a live
recording replayed headless gives the page the terminal showed; a game in a terminal of 80x24; a pad alone
answering the question. The ways out of the program, and what each leaves behind, are the table of
test_ways_out.py."""

import os
import shlex
import shutil
import signal
import struct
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
HINT_START = "N Enter: keys"
# Echoed before a program starts, to tell the shell's screen when it is back.
MARKER = "slivo-shell-marker"


def skier_column(terminal):
    """The column of the skier's head on row 19, or None."""
    index = terminal.row(19)[:29].find("O")
    return index + 1 if index >= 0 else None


def game_over(terminal):
    return terminal.at(10, 10, 9) == "SEI MORTO"


# A js_event record as the kernel writes it: time, value, type, number.
JS_BUTTON, JS_AXIS, JS_INIT = 0x01, 0x02, 0x80


def js_event(kind, number, value):
    return struct.pack("IhBB", 0, value, kind, number)


# Runs a command with a named pipe in place of /dev/input/js0, in a mount namespace of its own: a
# new /dev holds what the system's holds (bound, not copied) and the pipe. Nothing outside changes.
FAKE_JOYSTICK = """set -e
system=$1/system-dev; pipe=$1/js0; shift
mkdir "$system"; mount --rbind /dev "$system"; mount -t tmpfs slivo-test-dev /dev
for entry in "$system"/*; do
  name=${entry##*/}
  if [ "$name" = input ]; then continue; fi
  if [ -L "$entry" ]; then cp -P "$entry" "/dev/$name"
  elif [ -d "$entry" ]; then mkdir "/dev/$name"; mount --rbind "$entry" "/dev/$name"
  else touch "/dev/$name"; mount --bind "$entry" "/dev/$name"; fi
done
mkdir /dev/input; touch /dev/input/js0; mount --bind "$pipe" /dev/input/js0
exec "$@"
"""


def why_no_fake_joystick(directory):
    """Why this user may not make a mount namespace and mount in it; None when it may."""
    try:
        probe = subprocess.run(["unshare", "-m", "sh", "-c", f"mount -t tmpfs none {directory}"],
                               capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired) as error:
        return str(error)
    if probe.returncode == 0:
        return None
    # In a chroot, for one, unshare cannot make "/" private, as "/" is no mount point there.
    return probe.stderr.strip().splitlines()[-1] if probe.stderr.strip() else "unshare -m failed"


@unittest.skipUnless(SLIVO, "SLIVO names the built program")
class TerminalGameTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="slivo-e2e-")
        # Cleanups run after tearDown, so the programs writing into it have ended by then.
        self.addCleanup(shutil.rmtree, self.directory, ignore_errors=True)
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

        self.assert_replay_shows(recording, shown, attributes)

    def assert_replay_shows(self, recording, shown, attributes):
        """The headless replay of `recording` ends on the page the terminal showed: its rows
        from the top, as text and attributes, as many as were shown; returns the dump's lines."""
        replay = subprocess.run([SLIVO, "--play", recording, "--headless"], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(replay.returncode, 0, replay.stderr)
        lines = replay.stdout.split("\n")
        self.assertEqual(lines[25], "--")
        rows = len(shown)
        self.assertEqual(lines[:rows], shown, "the replay's page differs from the terminal's")
        for row in range(rows):
            dumped = [int(lines[26 + row][2 * i:2 * i + 2], 16) & 0x7F for i in range(80)]
            self.assertEqual(dumped, attributes[row], f"attributes of row {row + 1}")
        return lines

    def test_a_game_at_80x24_without_the_bottom_row(self):
        self.terminal.close()
        self.terminal = Terminal(columns=80, rows=24)
        recording = os.path.join(self.directory, "short.slivo")
        self.start(f"--speed {SPEED} --record {shlex.quote(recording)}")
        t = self.terminal
        self.assertNotIn("needs 80x25", t.text())
        self.answer_no()
        t.wait_for(lambda t: skier_column(t) is not None, what="the skier")
        start = skier_column(t)
        t.send("F")
        t.wait_for(lambda t: skier_column(t) is not None and skier_column(t) <= start - 3,
                   what="the skier moving left")
        t.send("G")
        t.wait_for(game_over, timeout=120, what="the crash")
        t.pump(0.5)
        self.assertNotIn("needs 80x25", t.text())
        shown = [t.row(row) for row in range(1, 25)]
        attributes = [[t.attribute(row, column) for column in range(1, 81)]
                      for row in range(1, 25)]
        t.send("Q")
        status, _ = wait_for_status(self.directory, terminal=t, timeout=15)
        self.assertEqual(status, 0)

        lines = self.assert_replay_shows(recording, shown, attributes)
        self.assertEqual(lines[24], " " * 80, "the row left out held only blanks")

    def test_the_hint_waits_with_the_question_beside_the_page(self):
        # (rows, the row it shows on, or None): below the page when there is a row; on the blank row
        # 25 of a 25-row terminal; nowhere on 24 rows.
        cases = [(26, 26), (30, 26), (25, 25), (24, None)]
        for rows, hint_row in cases:
            with self.subTest(rows=rows):
                self.terminal.close()
                self.terminal = Terminal(columns=80, rows=rows)
                recording = os.path.join(self.directory, f"hint-{rows}.slivo")
                self.start(f"--speed {SPEED} --record {shlex.quote(recording)}")
                t = self.terminal
                if hint_row is None:
                    t.pump(0.3)
                    self.assertNotIn(HINT_START, t.text())
                else:
                    t.wait_for(lambda t: t.row(hint_row).startswith(HINT_START),
                               what=f"the hint on row {hint_row}")
                    self.assertIn("--modern-keys", t.row(hint_row))
                    self.assertIn("SEI MORTO", t.row(hint_row))
                    self.assertEqual(t.cursor(), (13, 63), "the cursor stays at the answer")
                    self.assertTrue(t.cursor_visible())
                self.assertEqual(t.text().count(HINT_START), 0 if hint_row is None else 1)
                self.answer_no()
                t.wait_for(lambda t: HINT_START not in t.text(), what="the hint gone at play")
                if rows >= 25:
                    # The game's own row 25 is back: blanks in the panel's colours.
                    self.assertEqual(t.attribute(25, 40), 0x70)
                if rows > 25:
                    self.assertEqual(t.row(26).strip(), "")
                t.send("G")
                t.wait_for(game_over, timeout=120, what="the crash")
                t.pump(0.5)  # keys typed before the message are thrown away
                self.assertNotIn(HINT_START, t.text())
                t.send("Q")
                status, _ = wait_for_status(self.directory, terminal=t, timeout=15)
                self.assertEqual(status, 0)
                # Nor is it in what the game saw.
                replay = subprocess.run([SLIVO, "--play", recording, "--headless"],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(replay.returncode, 0, replay.stderr)
                self.assertNotIn(HINT_START, replay.stdout)

    def test_a_pad_alone_answers_the_question(self):
        reason = why_no_fake_joystick(self.directory)
        if reason is not None:
            self.skipTest(f"no mount namespace for a fake /dev/input/js0 (needs root): {reason}")
        pipe_path = os.path.join(self.directory, "js0")
        os.mkfifo(pipe_path)
        # Kept open for reading too, so that the pipe never loses its last writer meanwhile.
        pipe = os.open(pipe_path, os.O_RDWR | os.O_NONBLOCK)
        self.addCleanup(os.close, pipe)
        recording = os.path.join(self.directory, "pad.slivo")
        script = os.path.join(self.directory, "fake-joystick.sh")
        with open(script, "w") as f:
            f.write(FAKE_JOYSTICK)
        t = self.terminal
        run_and_report(t, f"unshare -m sh {shlex.quote(script)} {shlex.quote(self.directory)} "
                          f"{shlex.quote(SLIVO)} --mute --speed {SPEED} "
                          f"--record {shlex.quote(recording)}", self.directory)
        t.wait_for(lambda t: t.at(13, 39, len(QUESTION)) == QUESTION, what="the joystick question")
        # The pad as it stands on opening, then Start (button 7 of a device without a button map)
        # pressed and let go: the question is the first thing the game waits for, so whenever the
        # driver reads these records, it reads them at the question.
        records = [js_event(JS_AXIS | JS_INIT, n, 0) for n in range(8)]
        records += [js_event(JS_BUTTON | JS_INIT, n, 0) for n in range(11)]
        records += [js_event(JS_BUTTON, 7, 1), js_event(JS_BUTTON, 7, 0)]
        os.write(pipe, b"".join(records))
        t.wait_for(lambda t: t.at(1, 31, 5) == "PUNTI", what="the game started by the pad")
        # The pad's stick stands centred, so the skier goes straight on until a tree comes.
        t.wait_for(game_over, timeout=120, what="the crash")
        t.pump(0.5)
        shown = [t.row(row) for row in range(1, 26)]
        attributes = [[t.attribute(row, column) for column in range(1, 81)]
                      for row in range(1, 26)]
        t.send("Q")
        status, _ = wait_for_status(self.directory, terminal=t, timeout=15)
        self.assertEqual(status, 0)

        with open(recording) as f:
            events = [line.split() for line in f]
        typed = [event[2] for event in events if event[0] == "key"]
        self.assertEqual(typed, ["Y", "\\x0D", "Q"], "the pad's answer, recorded as typed")
        self.assert_replay_shows(recording, shown, attributes)

    def test_a_node_that_never_runs_dry_leaves_every_way_out(self):
        """/dev/zero in place of js0 always has data: the game still answers its keys, and SIGTERM
        ends it with the terminal handed back."""
        reason = why_no_fake_joystick(self.directory)
        if reason is not None:
            self.skipTest(f"no mount namespace for a fake /dev/input/js0 (needs root): {reason}")
        # Bound over js0 through the link, to the namespace's own /dev/zero.
        os.symlink("/dev/zero", os.path.join(self.directory, "js0"))
        script = os.path.join(self.directory, "fake-joystick.sh")
        with open(script, "w") as f:
            f.write(FAKE_JOYSTICK)
        t = self.terminal
        t.run(f"echo {MARKER}")
        t.wait_for(lambda t: t.text().count(MARKER) >= 2, what="the shell's echo")
        run_and_report(t, f"unshare -m sh {shlex.quote(script)} {shlex.quote(self.directory)} "
                          f"{shlex.quote(SLIVO)} --mute --speed {SPEED}", self.directory)
        t.wait_for(lambda t: t.at(13, 39, len(QUESTION)) == QUESTION, what="the joystick question")
        pid = t.program_pid(SLIVO)
        self.answer_no()
        os.kill(pid, signal.SIGTERM)
        status, same_modes = wait_for_status(self.directory, terminal=t, timeout=15)
        self.assertEqual(status, 128 + signal.SIGTERM)
        self.assertTrue(same_modes, "stty modes differ from before the program")
        t.pump(0.1)
        self.assertFalse(t.alternate_screen(), "still on the alternate screen")
        self.assertTrue(t.cursor_visible(), "cursor left hidden")
        self.assertIn(MARKER, t.text(), "the shell's screen is not back")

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
