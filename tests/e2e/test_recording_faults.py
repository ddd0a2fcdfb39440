# SPDX-License-Identifier: GPL-2.0-or-later
"""A recording that cannot be written, in a real pseudo-terminal: the program ends at the first
failed write, without a key from the player, with status 4, the terminal's modes as they were and
one line saying what failed and how much of the game the file holds; what it holds replays."""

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
from pty_terminal import Terminal, run_and_report, wait_for_status  # noqa: E402

SLIVO = os.path.abspath(os.environ["SLIVO"]) if os.environ.get("SLIVO") else ""
QUESTION = "VUOI USARE IL JOYSTICK"


def nothing(case):
    pass


def delete_the_file(case):
    os.remove(case.recording)


# name, what goes before the program in the shell, where it records, what is done once the game
# runs, the reason the message gives.
FAULTS = [
    ("a device that is always full", "", "/dev/full", nothing, "No space left on device"),
    ("a file size limit", "ulimit -f 8; ", None, nothing, "File too large"),
    ("the file deleted during the game", "", None, delete_the_file, "No such file or directory"),
]


@unittest.skipUnless(SLIVO, "SLIVO names the built program")
class RecordingFaultsTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="slivo-recfault-")
        self.recording = os.path.join(self.directory, "run.rec")

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def test_the_first_failed_write_ends_the_program(self):
        for name, before, target, during, reason in FAULTS:
            with self.subTest(name):
                if os.path.exists(self.recording):
                    os.remove(self.recording)
                target = target or self.recording
                terminal = Terminal(cwd=self.directory)
                try:
                    command = (f"{before}{shlex.quote(SLIVO)} --mute --speed 500 --force "
                               f"--record {shlex.quote(target)}")
                    run_and_report(terminal, command, self.directory)
                    after = os.path.join(self.directory, "after")
                    if target == self.recording:
                        terminal.wait_for(lambda t: QUESTION in t.text(), what="the question")
                        terminal.send("N\r")
                        terminal.wait_for(lambda t: "PUNTI" in t.text(), what="the game")
                        during(self)
                        # Keys make lines: each is written, until one fails.
                        end = time.monotonic() + 30
                        while time.monotonic() < end and not os.path.exists(after):
                            terminal.send("FGHHGF")
                            terminal.pump(0.02)
                    status, modes_kept = wait_for_status(self.directory, timeout=30,
                                                         terminal=terminal)
                    terminal.pump(0.3)
                    shown = "".join(line.rstrip() for line in terminal.text().splitlines())
                finally:
                    terminal.close()
                self.assertEqual(status, 4, shown)
                self.assertTrue(modes_kept, "the terminal's modes were not restored")
                # The line may wrap at the terminal's edge, where a space can fall: compared
                # without blanks.
                found = re.search(re.escape(f"slivo:'{target}':cannotwritetherecording"
                                            f"({reason});itholds".replace(" ", "")) +
                                  r"(noneofthegame|thegameuptoframe\d+)", re.sub(r"\s", "", shown))
                self.assertIsNotNone(found, shown)
                if os.path.exists(self.recording):
                    with open(self.recording, "rb") as f:
                        data = f.read()
                    self.assertTrue(data.endswith(b"\n"), data[-40:])
                    replay = subprocess.run([SLIVO, "--play", self.recording, "--headless"],
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                            timeout=60)
                    self.assertEqual(replay.returncode, 0, replay.stderr)


if __name__ == "__main__":
    unittest.main()
