# SPDX-License-Identifier: GPL-2.0-or-later
"""Following a recording as it is written: a headless follower picks up the lines appended after it
started, half lines included, and prints the dump of the whole file at its end line; a file cut or
replaced meanwhile ends it with status 2 and a message saying so, never with a dump.

Nothing here waits on time: each step waits until the follower has read all there is (its read
position, from /proc), with a generous limit."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

SLIVO = os.path.abspath(os.environ["SLIVO"]) if os.environ.get("SLIVO") else ""
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")
LIMIT_SECONDS = 60


def read_position(pid, path):
    """Where process `pid` is in its open file `path`; None while it has not opened it."""
    fds = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fds):
            try:
                if os.readlink(os.path.join(fds, fd)) != path:
                    continue
                with open("/proc/%d/fdinfo/%s" % (pid, fd)) as info:
                    for line in info:
                        if line.startswith("pos:"):
                            return int(line.split()[1])
            except OSError:
                continue
    except OSError:
        pass
    return None


class FollowTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="slivo-follow-")
        self.path = os.path.realpath(os.path.join(self.dir.name, "game.slivo"))
        self.follower = None

    def tearDown(self):
        if self.follower is not None and self.follower.poll() is None:
            self.follower.kill()
            self.follower.communicate()
        self.dir.cleanup()

    def write(self, data, mode="ab"):
        with open(self.path, mode) as out:
            out.write(data)

    def start(self):
        self.follower = subprocess.Popen(
            [SLIVO, "--play", self.path, "--follow", "--headless"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def wait_until_read(self):
        """Until the follower has read the whole file as it now is, still running."""
        size = os.path.getsize(self.path)
        deadline = time.monotonic() + LIMIT_SECONDS
        while read_position(self.follower.pid, self.path) != size:
            self.assertIsNone(self.follower.poll(), "the follower ended before the file did")
            self.assertLess(time.monotonic(), deadline, "the follower did not read the file")
            time.sleep(0.01)
        self.assertIsNone(self.follower.poll(), "the follower ended before the file did")

    def finish(self):
        out, err = self.follower.communicate(timeout=LIMIT_SECONDS)
        return self.follower.returncode, out, err.decode()

    def test_picks_up_what_is_written_after_it_started_and_ends_at_the_end_line(self):
        for name in ("games", "joystick"):
            with self.subTest(name):
                with open(os.path.join(GOLDEN, name + ".rec"), "rb") as f:
                    lines = f.read().splitlines(keepends=True)
                with open(os.path.join(GOLDEN, name + ".dump"), "rb") as f:
                    dump = f.read()
                # The header and a few records, then the rest in pieces, one of them ending in
                # half a line, the end line last.
                self.write(b"".join(lines[:6]), "wb")
                self.start()
                rest = lines[6:]
                pieces = [rest[:len(rest) // 3], rest[len(rest) // 3:-1], rest[-1:]]
                half = len(pieces[0][-1]) // 2
                pieces = [b"".join(pieces[0])[:-half], pieces[0][-1][-half:] + b"".join(pieces[1]),
                          b"".join(pieces[2])]
                for piece in pieces:
                    self.wait_until_read()
                    self.write(piece)
                status, out, err = self.finish()
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(out, dump)
                self.follower = None

    def test_a_file_cut_or_replaced_meanwhile_ends_with_its_message(self):
        def cut(case):
            os.truncate(case.path, 20)

        def replace(case):
            other = case.path + ".new"
            with open(other, "wb") as out, open(case.path, "rb") as f:
                out.write(f.read())
            os.replace(other, case.path)

        def remove(case):
            os.remove(case.path)

        cases = [
            ("cut", cut, "the file was cut while it was followed"),
            ("replaced", replace, "the file was replaced by another while it was followed"),
            ("removed", remove, "the file was removed while it was followed"),
        ]
        with open(os.path.join(GOLDEN, "games.rec"), "rb") as f:
            lines = f.read().splitlines(keepends=True)
        for name, change, message in cases:
            with self.subTest(name):
                self.write(b"".join(lines[:40]), "wb")
                self.start()
                self.wait_until_read()
                change(self)
                status, out, err = self.finish()
                self.assertEqual(status, 2)
                self.assertEqual(out, b"")
                self.assertIn("slivo: '%s': %s" % (self.path, message), err)
                self.follower = None


if __name__ == "__main__":
    if not SLIVO:
        print("SLIVO names the built program", file=sys.stderr)
        sys.exit(77)
    unittest.main()
