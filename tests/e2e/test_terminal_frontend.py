# SPDX-License-Identifier: GPL-2.0-or-later
"""End-to-end tests of the terminal frontend alone, through the small probe program, in a real
pseudo-terminal with a job-control shell. The ways out that end the program (signals, a lost
terminal) are the table of test_ways_out.py, run with the game itself."""

import os
import shlex
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import AlternateScreen, Terminal, pyte, run_and_report, wait_for_status  # noqa: E402

PROBE = os.environ.get("SLIVO_TERMINAL_PROBE", "")


def frame_number(terminal):
    words = terminal.row(1).split()
    return int(words[1]) if len(words) > 1 and words[0] == "frame" and words[1].isdigit() else -1


@unittest.skipUnless(PROBE, "SLIVO_TERMINAL_PROBE names the probe program")
class TerminalFrontendTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="slivo-e2e-")
        # Cleanups run after tearDown, so the programs writing into it have ended by then.
        self.addCleanup(shutil.rmtree, self.directory, ignore_errors=True)
        self.terminal = Terminal()

    def tearDown(self):
        self.terminal.close()

    def start(self, arguments=""):
        run_and_report(self.terminal, f"{shlex.quote(PROBE)} {arguments}", self.directory)
        self.terminal.wait_for(lambda t: t.row(3).startswith("PROBE") and frame_number(t) >= 1,
                               what="the probe's page")

    def assert_handed_back(self, expected_status):
        status, same_modes = wait_for_status(self.directory, terminal=self.terminal)
        self.terminal.pump(0.1)
        self.assertEqual(status, expected_status)
        self.assertTrue(same_modes, "stty modes differ from before the program")
        self.assertFalse(self.terminal.alternate_screen(), "still on the alternate screen")
        self.assertTrue(self.terminal.cursor_visible(), "cursor left hidden")

    def test_keys_arrive_decoded_and_q_hands_the_terminal_back(self):
        self.start()
        t = self.terminal
        self.assertTrue(t.alternate_screen())
        self.assertFalse(t.cursor_visible())
        self.assertEqual(t.at(3, 1, 9), "PROBE █│║")
        self.assertEqual(t.attribute(3, 1), 0x0C)
        self.assertEqual(t.at(25, 1, 3), "▒▓░")
        self.assertEqual(t.attribute(25, 1), 0x1E)
        # Letters, Up, F1, Ctrl-C (Break), Ctrl-S, Backspace, then a lone Esc, then é.
        t.send(b"ab\x1b[A\x1bOP\x03\x13\x7f")
        time.sleep(0.2)
        t.send(b"\x1b")
        time.sleep(0.2)
        t.send("é")
        expected = "keys 61 62 00 48 00 3B 03 13 08 1B 82"
        t.wait_for(lambda t: t.row(2).startswith(expected), what=expected)
        t.send("q")
        self.assert_handed_back(0)

    def test_line_wait_shows_the_cursor_at_its_cell(self):
        self.start()
        t = self.terminal
        t.send("r")
        t.wait_for(lambda t: t.cursor_visible(), what="the cursor shown")
        self.assertEqual(t.cursor(), (13, 39))
        t.send("r")
        t.wait_for(lambda t: not t.cursor_visible(), what="the cursor hidden again")
        t.send("q")
        self.assert_handed_back(0)

    def test_too_small_holds_the_frames_and_a_resize_back_redraws(self):
        self.start()
        t = self.terminal
        t.resize(60, 20)
        t.wait_for(lambda t: t.row(1).startswith("needs 80x25, this terminal is 60x20"),
                   what="the size notice")
        held = frame_number_of_probe_after_pause(t)
        t.resize(100, 30)
        t.wait_for(lambda t: frame_number(t) >= 0 and t.row(3).startswith("PROBE"),
                   what="the page back")
        # No frame passed while the terminal was too small.
        self.assertLessEqual(frame_number(t) - held, 3)
        t.wait_for(lambda t: frame_number(t) > held + 3, what="frames again")
        t.resize(70, 25)
        t.wait_for(lambda t: t.row(1).startswith("needs 80x25"), what="the size notice")
        t.send(b"x\x03")
        self.assert_handed_back(130)

    def test_80x24_shows_the_page_while_its_bottom_row_is_blank(self):
        self.start()
        t = self.terminal
        t.send("b")
        t.wait_for(lambda t: t.at(25, 1, 3) == "   ", what="the bottom row blank")
        t.resize(80, 24)
        t.wait_for(lambda t: t.row(3).startswith("PROBE"), what="the page at 80x24")
        self.assertEqual(t.row(24), " " * 80)
        shown = frame_number(t)
        t.wait_for(lambda t: frame_number(t) > shown + 3, what="frames passing at 80x24")
        # The bottom row fills: the size notice, and the frames held as for any small terminal.
        t.send("b")
        t.wait_for(lambda t: t.row(1).startswith("needs 80x25, this terminal is 80x24"),
                   what="the size notice")
        self.assertNotIn("PROBE", t.text())
        held = frame_shown_before_the_notice(t)
        t.pump(1.0)
        t.resize(80, 25)
        t.wait_for(lambda t: t.at(25, 1, 3) == "▒▓░" and t.row(3).startswith("PROBE"),
                   what="the whole page back")
        # Held: the frame that filled the bottom row comes back, not the frames of a second later.
        self.assertLessEqual(frame_number(t) - held, 3)
        t.send("q")
        self.assert_handed_back(0)

    def test_ctrl_z_suspends_and_fg_resumes_with_a_redraw(self):
        self.start()
        t = self.terminal
        # Ctrl-Z typed, then SIGTSTP sent from outside.
        for stop in (lambda: t.send(b"\x1a"),
                     lambda: os.kill(t.program_pid(PROBE), signal.SIGTSTP)):
            t.pump(0.2)
            stopped_at = frame_number(t)
            t.screen.reset()
            stop()
            t.wait_for(lambda t: "Stopped" in t.text(), what="the shell's Stopped")
            self.assertFalse(t.alternate_screen())
            self.assertTrue(t.cursor_visible())
            time.sleep(1.0)
            t.run("fg")
            t.wait_for(lambda t: t.alternate_screen() and t.row(3).startswith("PROBE"),
                       what="the page redrawn")
            t.pump(0.3)
            # The pace starts again from now: the second stopped is not made up for with a rush
            # of frames (18 of them at this pace).
            self.assertLess(frame_number(t) - stopped_at, 12)
        t.send("q")
        self.assert_handed_back(0)

    def test_fatal_signal_restores_the_terminal_then_kills(self):
        self.start()
        self.terminal.send("k")  # the probe aborts
        self.assert_handed_back(128 + signal.SIGABRT)

    def test_refuses_what_is_no_usable_terminal(self):
        t = self.terminal
        for command, words in (
            (f"{shlex.quote(PROBE)} > /dev/null", "needs a terminal"),
            (f"TERM=dumb {shlex.quote(PROBE)}", "TERM=dumb"),
            (f"TERM=no-such-terminal {shlex.quote(PROBE)}", "'no-such-terminal' is unknown"),
        ):
            with self.subTest(command=command):
                run_and_report(t, command, self.directory)
                status, same = wait_for_status(self.directory, terminal=t)
                self.assertEqual(status, 2)
                self.assertTrue(same)
                t.wait_for(lambda t: words in t.text(), what=words)
                self.assertFalse(t.alternate_screen())


def frame_shown_before_the_notice(terminal):
    """The frame the probe showed last before the size notice, from the terminal's bytes up to the
    clearing that the notice starts with (the renderer writes only the digits that change)."""
    raw = bytes(terminal.raw)
    notice = raw.rfind(b"needs 80x25")
    before = AlternateScreen(80, 25)
    pyte.ByteStream(before).feed(raw[:raw.rfind(b"\x1b[2J", 0, notice)])
    words = before.display[0].split()
    return int(words[1]) if len(words) > 1 and words[0] == "frame" and words[1].isdigit() else -1


def frame_number_of_probe_after_pause(terminal):
    """The frame the probe showed last before the notice; read from its bytes, as the notice
    covers the page."""
    text = terminal.raw.decode("utf-8", "replace")
    marker = text.rfind("frame ")
    digits = ""
    for c in text[marker + 6:]:
        if not c.isdigit():
            break
        digits += c
    return int(digits) if digits else 0


if __name__ == "__main__":
    unittest.main()
