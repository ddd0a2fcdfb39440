# SPDX-License-Identifier: GPL-2.0-or-later
"""Every way out of the program, one row of a table each, in a real pseudo-terminal: how the
program is made to end, and what the user must find afterwards. The exit status (or, for a fatal
signal, the death by it as the shell reports it), the terminal's modes as they were, the cursor
shown, the shell's own screen back with any report readable on it, and a live recording that
replays headless."""

import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from dataclasses import dataclass
from typing import Callable, Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import Terminal, run_and_report, wait_for_status  # noqa: E402

SLIVO = os.environ.get("SLIVO", "")
PROBE = os.environ.get("SLIVO_TERMINAL_PROBE", "")
# Twice the usual pace: an unsteered game lasts some 40 to 130 frames, so a way out taken soon
# after the game starts finds it in play, and a crash still comes within seconds. The pace does not
# change the game.
SPEED = "36"
# The hint the terminal shows beside the page while the question waits.
HINT_START = "N Enter: keys"
QUESTION = "VUOI USARE IL JOYSTICK"
# A recording of a game, for the ways out of a replay.
REPLAYED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "steering.rec")
MARKER = "the shell was here"
# A recording whose answer to the question is far longer than a line: past 255 characters the line
# editor beeps at every key, some 0.2 s each, minutes in all.
BEEPING_KEYS = "slivo-recording 1\nclock 12:15:21.00\n" + "key 0 a\n" * 1000 + "key 0 \\r\n"
# What a shell prints when its foreground program was killed by a signal.
DEATH_WORDS = ("Hangup", "Terminated", "Quit", "Aborted", "Segmentation fault", "Killed")


def game_over(terminal):
    return terminal.at(10, 10, 9) == "SEI MORTO"


def playing(terminal):
    return terminal.at(1, 31, 5) == "PUNTI" and not game_over(terminal)


# --- the ways out: each makes the running program end ---------------------------------------

def q_at_game_over(case):
    t = case.terminal
    t.wait_for(game_over, timeout=120, what="the crash")
    # Keys typed as the message goes up are dropped with the game's own; give it a few frames.
    time.sleep(0.3)
    t.send("Q")


def key(data):
    return lambda case: case.terminal.send(data)


def signal_from_outside(number):
    return lambda case: os.kill(case.pid, number)


def suspend_then_fg(case):
    t = case.terminal
    t.send(b"\x1a")
    t.wait_for(lambda t: "Stopped" in t.text(), what="the shell's Stopped")
    case.assert_shell_screen("while stopped")
    t.run("fg")
    t.wait_for(lambda t: t.alternate_screen() and t.at(1, 31, 5) == "PUNTI",
               what="the game after fg")
    q_at_game_over(case)


def kill_while_suspended(case):
    t = case.terminal
    t.send(b"\x1a")
    t.wait_for(lambda t: "Stopped" in t.text(), what="the shell's Stopped")
    case.assert_shell_screen("while stopped")
    written = len(t.raw)
    # SIGTERM, then SIGCONT to a stopped job: it is continued in the background, only to end.
    t.run("kill %1")
    t.wait_for(lambda t: os.path.exists(os.path.join(case.directory, "status")), timeout=10,
               what="the end of the suspended program")
    t.pump(0.2)
    # Nothing more of the game's reaches the shell's screen: no alternate screen, no cell drawn.
    case.assertIsNone(re.search(rb"\x1b\[(?:\?1049h|\d+;\d+H)", t.raw[written:]),
                      "the game drew on the shell's screen while ending")


def twenty_resizes_in_a_second(case):
    t = case.terminal
    # 80x24 shows the game without its blank bottom row; 80x23 is too small. The twentieth size is
    # 80x25.
    sizes = [(79, 25), (80, 25), (100, 30), (80, 23), (120, 40), (80, 24)]
    for index in range(20):
        t.resize(*sizes[index % len(sizes)])
        t.pump(0.05)
    for too_small in ("79x25", "80x23"):
        notice = f"needs 80x25, this terminal is {too_small}".encode()
        t.wait_for(lambda t: notice in t.raw, what=f"the notice for {too_small}")
    # The game may have crashed meanwhile; either way its page is back in full, which the replay's
    # page, compared with the terminal's at the end, shows.
    t.wait_for(lambda t: t.at(1, 31, 5) == "PUNTI" and t.at(24, 1, 1) == "│",
               what="the game redrawn")
    q_at_game_over(case)


def hang_up(case):
    case.terminal.hang_up()


def sigpipe_then_q(case):
    """A pipe whose reader is gone must not end the game: the write fails instead."""
    os.kill(case.pid, signal.SIGPIPE)
    case.terminal.pump(0.3)
    case.assertTrue(playing(case.terminal) or game_over(case.terminal), "the game did not go on")
    q_at_game_over(case)


@dataclass(frozen=True)
class Way:
    name: str
    leave: Callable
    status: int                       # the exit status as the shell's $? shows it
    where: str = "play"               # "question", "play", "game over", or "probe": the console
    speed: str = SPEED
    killed_by: Optional[str] = None   # the shell's word for a death by that signal
    report: Optional[str] = None      # a pattern that must be readable on the shell's screen
    ended: bool = True                # the recording has its end line
    alone: bool = False               # the program alone in its terminal, which goes away
    controlling: bool = True
    # The modes compared before and after; not where the program ends in the background, as the
    # shell's line editor then has the terminal.
    modes: bool = True
    play: bool = False                # a replay of REPLAYED, shown at `speed`, instead of a game
    beeps: bool = False               # the replay is of BEEPING_KEYS instead, left mid-beeps
    # The sound device's open blocks: an ALSA file device writing to a FIFO that nobody reads.
    blocking_sound: bool = False


WAYS_OUT = [
    Way("Q at the game over", q_at_game_over, 0),
    Way("Ctrl-Break at the joystick question", key(b"\x03"), 0, where="question",
        report=r"^slivo: \*Break$"),
    Way("an error report of the console", key("e"), 0, where="probe",
        report=r"^Illegal function call at address [0-9A-F]{4}:[0-9A-F]{4}$"),
    Way("SIGTERM", signal_from_outside(signal.SIGTERM), 128 + signal.SIGTERM),
    Way("SIGHUP at the question", signal_from_outside(signal.SIGHUP), 128 + signal.SIGHUP,
        where="question"),
    # Every frame late: a pace the machine cannot keep must not stop it hearing signals and keys.
    Way("SIGTERM at the game over, every frame late", signal_from_outside(signal.SIGTERM),
        128 + signal.SIGTERM, where="game over", speed="1000000"),
    Way("SIGINT from outside", signal_from_outside(signal.SIGINT), 128 + signal.SIGINT),
    # Its default is a core dump for the developer: the terminal is restored, then it does that.
    Way("SIGQUIT", signal_from_outside(signal.SIGQUIT), 128 + signal.SIGQUIT, killed_by="Quit",
        ended=False),
    Way("SIGSEGV from outside", signal_from_outside(signal.SIGSEGV), 128 + signal.SIGSEGV,
        killed_by="Segmentation fault", ended=False),
    Way("SIGABRT from outside at the question", signal_from_outside(signal.SIGABRT),
        128 + signal.SIGABRT, where="question", killed_by="Aborted", ended=False),
    Way("end of input, the terminal's hang-up signal", hang_up, 128 + signal.SIGHUP, alone=True),
    Way("end of input, no controlling terminal", hang_up, 128 + signal.SIGHUP, alone=True,
        controlling=False),
    Way("Ctrl-Z then fg", suspend_then_fg, 0),
    Way("Ctrl-Z then kill %1 from the shell", kill_while_suspended, 128 + signal.SIGTERM, modes=False),
    Way("twenty resizes in a second", twenty_resizes_in_a_second, 0),
    # The other signals whose default is to end the process: handed the same way out.
    Way("SIGUSR1", signal_from_outside(signal.SIGUSR1), 128 + signal.SIGUSR1),
    Way("SIGALRM at the question", signal_from_outside(signal.SIGALRM), 128 + signal.SIGALRM,
        where="question"),
    Way("SIGRTMIN", signal_from_outside(signal.SIGRTMIN), 128 + signal.SIGRTMIN),
    Way("SIGPIPE is ignored, then Q at the game over", sigpipe_then_q, 0),
    # A frame of 100 s: the way out must not wait for its end.
    Way("Ctrl-C in a replay, mid-frame", key(b"\x03"), 0, play=True, speed="0.01"),
    Way("SIGTERM in a replay, mid-frame", signal_from_outside(signal.SIGTERM),
        128 + signal.SIGTERM, play=True, speed="0.01"),
    Way("end of input in a replay, mid-frame", hang_up, 128 + signal.SIGHUP, alone=True,
        play=True, speed="0.01"),
    # The waits for the beeps' tones must not hold up the way out.
    Way("Ctrl-C in a replay that beeps", key(b"\x03"), 0, play=True, beeps=True),
    Way("SIGTERM in a replay that beeps", signal_from_outside(signal.SIGTERM),
        128 + signal.SIGTERM, play=True, beeps=True),
    Way("SIGINT in a replay that beeps", signal_from_outside(signal.SIGINT), 128 + signal.SIGINT,
        play=True, beeps=True),
    # A sound device that never opens holds nothing up: the game plays on without sound.
    Way("SIGTERM at the question, the sound device blocking", signal_from_outside(signal.SIGTERM),
        128 + signal.SIGTERM, where="question", blocking_sound=True),
    Way("SIGHUP at the question, the sound device blocking", signal_from_outside(signal.SIGHUP),
        128 + signal.SIGHUP, where="question", blocking_sound=True),
    Way("Ctrl-Break at the question, the sound device blocking", key(b"\x03"), 0,
        where="question", report=r"^slivo: \*Break$", blocking_sound=True),
    Way("Q at the game over, the sound device blocking", q_at_game_over, 0, blocking_sound=True),
]


@unittest.skipUnless(SLIVO and PROBE, "SLIVO and SLIVO_TERMINAL_PROBE name the built programs")
class WaysOutTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="slivo-ways-out-")
        # Cleanups run after tearDown, so the programs writing into it have ended by then.
        self.addCleanup(shutil.rmtree, self.directory, ignore_errors=True)
        self.recording = os.path.join(self.directory, "run.slivo")
        self.terminal = None

    def tearDown(self):
        if self.terminal is not None:
            self.terminal.close()

    def check(self, way):
        if way.alone:
            self.check_alone(way)
            return
        self.terminal = t = Terminal()
        t.run(f"echo {MARKER}")
        t.wait_for(lambda t: t.text().count(MARKER) >= 2, what="the shell's echo")
        program = PROBE if way.where == "probe" else SLIVO
        self.start(way, lambda command: run_and_report(t, command, self.directory))
        self.pid = t.program_pid(program)

        way.leave(self)
        status, same_modes = wait_for_status(self.directory, terminal=t, timeout=15)
        t.pump(0.2)
        self.assertEqual(status, way.status)
        if way.modes:
            self.assertTrue(same_modes, "stty modes differ from before the program")
        self.assert_shell_screen("afterwards")
        screen = t.text()
        if way.killed_by:
            self.assertIn(way.killed_by, screen, "no death by the signal, as the shell reports it")
        else:
            for word in DEATH_WORDS:
                self.assertNotIn(word, screen, "the program died instead of ending")
        if way.report:
            lines = t.screen.display
            marker_row = max(i for i, line in enumerate(lines) if line.strip() == MARKER)
            self.assertTrue(any(re.match(way.report, line.rstrip()) for line in lines[marker_row:]),
                            f"no {way.report} on the shell's screen:\n{screen}")
        if way.where != "probe" and not way.play:
            self.check_replay(way, shown=t.screen.left_page)

    def check_alone(self, way):
        command = [SLIVO, "--speed", way.speed] + (["--play", REPLAYED] if way.play
                                                  else ["--record", self.recording])
        self.terminal = t = Terminal(program=command, controlling=way.controlling)
        self.start(way, None)
        way.leave(self)
        try:
            status = t.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.fail("the program went on after its terminal was gone")
        self.assertEqual(status, way.status)
        if not way.play:
            self.check_replay(way, shown=None)

    def sound_settings(self, way):
        """The variables that give the program a sound device whose open blocks, or nothing."""
        if not way.blocking_sound:
            return ""
        fifo = os.path.join(self.directory, "sound.fifo")
        config = os.path.join(self.directory, "asound.conf")
        os.mkfifo(fifo)
        with open(config, "w") as out:
            out.write('pcm.blocky {\n  type file\n  slave { pcm { type null } }\n'
                      f'  file "{fifo}"\n  format "raw"\n}}\n')
        return f"ALSA_CONFIG_PATH={shlex.quote(config)} SLIVO_ALSA_DEVICE=blocky "

    def start(self, way, run):
        t = self.terminal
        if way.where == "probe":
            run(f"{shlex.quote(PROBE)} --console-error")
            t.wait_for(lambda t: t.row(3).startswith("PROBE CONSOLE"), what="the probe's page")
            return
        if way.play:
            replayed = REPLAYED
            if way.beeps:
                replayed = os.path.join(self.directory, "beeps.slivo")
                with open(replayed, "w") as f:
                    f.write(BEEPING_KEYS)
            if run is not None:
                run(f"{shlex.quote(SLIVO)} --play {shlex.quote(replayed)} --speed {way.speed}")
            if way.beeps:
                # The line is full at once; from then on every key beeps.
                t.wait_for(lambda t: t.at(13, 39, len(QUESTION)) == QUESTION
                           and t.at(13, 63, 1) == "a", what="the answer typed")
                t.pump(0.5)
                return
            t.wait_for(playing, what="the replayed game")
            t.pump(0.3)
            return
        if run is not None:
            run(self.sound_settings(way) +
                f"{shlex.quote(SLIVO)} --speed {way.speed} --record {shlex.quote(self.recording)}")
        t.wait_for(lambda t: t.at(13, 39, len(QUESTION)) == QUESTION, what="the joystick question")
        self.assertTrue(t.alternate_screen())
        if way.where == "question":
            return
        t.send("N")
        t.wait_for(lambda t: t.at(13, 63, 1) == "N", what="the echoed answer")
        t.send("\r")
        if way.where == "game over":
            t.wait_for(game_over, timeout=60, what="the crash")
            return
        t.wait_for(playing, what="the fixed screen")
        t.pump(0.3)

    def assert_shell_screen(self, when):
        """The terminal is the shell's again: its screen back, the program's page gone."""
        t = self.terminal
        t.pump(0.1)
        self.assertFalse(t.alternate_screen(), f"still on the alternate screen {when}")
        self.assertTrue(t.cursor_visible(), f"cursor left hidden {when}")
        screen = t.text()
        self.assertIn(MARKER, screen, f"the shell's screen is not back {when}")
        for left_over in ("PUNTI", QUESTION, "PROBE", HINT_START):
            self.assertNotIn(left_over, screen, f"the program's page is still shown {when}")

    def check_replay(self, way, shown):
        """The live recording replays up to where the program stopped; where it was written to its
        end, the replay ends on the page the terminal showed last."""
        with open(self.recording) as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "slivo-recording 1")
        if way.ended:
            self.assertTrue(lines[-1].startswith("end "), f"no end line: {lines[-1]!r}")
        replay = subprocess.run([SLIVO, "--play", self.recording, "--headless"],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(replay.returncode, 0, replay.stderr)
        dump = replay.stdout.split("\n")
        self.assertEqual(dump[25], "--")
        if way.ended and shown is not None:
            expected = list(shown)
            if way.report == r"^slivo: \*Break$":
                # The end of the program writes *Break on the page the terminal no longer shows.
                row = next(i for i, line in enumerate(dump[:25]) if line.rstrip() == "*Break")
                expected[row] = dump[row]
            if expected[24].startswith(HINT_START):
                # At the question the terminal's row 25 shows the hint over the page's blanks.
                self.assertEqual(dump[24].strip(), "", "the hint stood over the game's own row")
                expected[24] = dump[24]
            self.assertEqual(dump[:25], expected, "the replay's page differs from the terminal's")


def _name(number, way):
    return f"test_{number:02}_" + re.sub(r"[^a-z0-9]+", "_", way.name.lower()).strip("_")


# One test a row, numbered so that they run and report in the table's order.
for _number, _way in enumerate(WAYS_OUT, 1):
    setattr(WaysOutTest, _name(_number, _way), lambda self, way=_way: self.check(way))


if __name__ == "__main__":
    unittest.main()
