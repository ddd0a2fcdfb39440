# SPDX-License-Identifier: GPL-2.0-or-later
"""Bad input against the built program: malformed recordings, bad options, no usable terminal.

Every refused case must end with status 2, exactly one clear line on stderr, nothing on stdout,
and, for --record, no file left behind and none overwritten. Odd recordings that still play (a cut
last line, a byte-order mark, any length) play with at most one warning line.

  SLIVO=path/to/slivo python3 tests/badinput/test_bad_input.py -v
"""

import atexit
import base64
import os
import pty
import random
import select
import shutil
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

SLIVO = os.path.abspath(os.environ["SLIVO"]) if os.environ.get("SLIVO") else ""
# A game this table starts is kept: in a folder of its own, never the user's, gone at the end.
os.environ["XDG_STATE_HOME"] = tempfile.mkdtemp(prefix="slivo-badinput-state-")
atexit.register(shutil.rmtree, os.environ["XDG_STATE_HOME"], ignore_errors=True)
TIMEOUT_S = 120

HEADER = b"slivo-recording 1\nclock 10:00:00.00\n"

# name, file contents, what the message must say. Each line kind the parser refuses, at least once.
MALFORMED_RECORDINGS = [
    ("unknown record", HEADER + b"jump 3 F\n", "line 3: unknown record 'jump'"),
    ("bad frame number", HEADER + b"key x1 F\n", "line 3: bad frame number"),
    ("negative frame", HEADER + b"key -1 F\n", "line 3: bad frame number"),
    ("frame too large", HEADER + b"key 9999999999999999999 F\n", "line 3: bad frame number"),
    ("bad stick count", HEADER + b"stick 4 1 2 3 256\n", "line 3: bad stick count '256'"),
    ("bad button", HEADER + b"button 4 5 1\n", "line 3: bad button '5'"),
    ("bad button state", HEADER + b"button 4 1 2\n", "line 3: bad button state '2'"),
    ("bad hash", HEADER + b"check 4 0123\n", "line 3: bad hash"),
    ("bad clock", b"slivo-recording 1\nclock 24:00:00.00\n", "line 2: bad clock"),
    ("bad speed", HEADER + b"speed 0\n", "line 3: bad speed '0'"),
    ("missing fields", HEADER + b"stick 4 1 2\n", "line 3: expected"),
    ("double space", HEADER + b"key  4 F\n", "line 3: fields must be separated by single spaces"),
    ("frame going backwards", HEADER + b"key 9 F\nkey 8 G\n", "line 4: frame 8 goes backwards"),
    ("key escape cut short", HEADER + b"key 4 \\x4\n", "line 3: key escape cut short"),
    ("backslash at the end", HEADER + b"key 4 \\\n", "line 3: key escape cut short"),
    ("unknown key escape", HEADER + b"key 4 \\q\n", "line 3: unknown key escape"),
    ("key of two characters", HEADER + b"key 4 FG\n", "line 3: key 'FG' is not one character"),
    ("event after the end", HEADER + b"end 5\nkey 6 F\n", "line 4: 'key' after the end line"),
    ("no clock", b"slivo-recording 1\nkey 0 N\n", "line 2: no clock line"),
    ("second clock", HEADER + b"clock 10:00:00.00\n", "line 3: a second clock line"),
    ("unknown version", b"slivo-recording 2\nclock 10:00:00.00\n", "line 1: unknown version '2'"),
    ("not a recording", b"hello\n", "line 1: not a recording"),
    ("control byte in a line", HEADER + b"key 4 \x1b[31m\n", "line 3: binary data (byte 0x1B)"),
    ("a binary file", b"\x7fELF\x02\x01\x01\x00" + bytes(range(256)), "line 1: binary data"),
    ("an empty file", b"", "line 1: the file is empty"),
    ("an end beyond any game", HEADER + b"end 999999999999999999\n",
     "line 3: frame 999999999999999999 is past the last one a recording may have, "
     "1099511627776 (2^40)"),
    ("an event beyond any game", HEADER + b"key 0 N\nkey 0 \\r\nkey 1099511627777 F\n",
     "line 5: frame 1099511627777 is past the last one"),
    ("tabs between fields", HEADER + b"key\t0\tN\n",
     "line 3: fields must be separated by single spaces, not tabs"),
    ("not a recording, with a byte-order mark", b"\xef\xbb\xbfhello\n",
     "line 1: not a recording: the first line must be \"slivo-recording 1\", not 'hello'"),
    ("a ten-megabyte line", HEADER + b"j" * (10 << 20) + b" 3\n", "line 3: longer than 4096 bytes"),
    ("a long unknown record", HEADER + b"j" * 4000 + b" 3\n",
     "line 3: unknown record '" + "j" * 60 + "'..."),
    ("a fault after the game's end", HEADER + b"key 0 N\nkey 0 \\r\nkey 20 q\nkey 19 q\n",
     "line 6: frame 19 goes backwards"),
]

# name, file contents, what stderr must be (beyond "slivo: FILE: "), or "" for nothing.
PLAYABLE_RECORDINGS = [
    ("a last line cut off", HEADER + b"key 0 N\nkey 0 \\r\nkey 30 H\nkey ",
     "line 6: the last line has no newline, so it was left out (the recording was cut short)"),
    ("a byte-order mark", b"\xef\xbb\xbf" + HEADER + b"key 0 N\nkey 0 \\r\nend 30\n", ""),
    ("a speed with many leading zeros",
     HEADER + b"speed " + b"0" * 37 + b"5\nkey 0 N\nkey 0 \\r\nend 30\n", ""),
] + [
    (f"half a line after the end line: {cut!r}", HEADER + b"key 0 N\nkey 0 \\r\nend 30\n" + cut,
     "line 6: the last line has no newline, so it was left out (the recording was cut short)")
    for cut in (b"garbage", b"key 700 F", b"\0")
]

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")


def run(args, stdin=subprocess.DEVNULL, env=None, cwd=None):
    return subprocess.run([SLIVO] + args, stdin=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, cwd=cwd, timeout=TIMEOUT_S)


def run_in_pty(args, term, cwd):
    """Runs with a pseudo-terminal as stdin and stdout; returns (status, stderr, terminal bytes)."""
    env = dict(os.environ)
    env.pop("TERM", None)
    if term is not None:
        env["TERM"] = term
    master, slave = pty.openpty()
    try:
        process = subprocess.run([SLIVO] + args, stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                 env=env, cwd=cwd, timeout=TIMEOUT_S)
    finally:
        os.close(slave)
    shown = b""
    while select.select([master], [], [], 0.2)[0]:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the other side is closed and nothing is left
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    return process.returncode, process.stderr, shown


class FifoWriter:
    """Writes contents[i] to whoever opens the FIFO for the (i+1)-th time, the last for any open
    after, and counts the opens it served."""

    def __init__(self, path, contents):
        self.path, self.contents, self.opens, self.stopping = path, contents, 0, False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def reader_gone(self):
        try:
            os.close(os.open(self.path, os.O_WRONLY | os.O_NONBLOCK))
            return False
        except OSError:  # ENXIO: nobody has it open for reading
            return True

    def serve(self):
        while True:
            fd = os.open(self.path, os.O_WRONLY)  # waits for a reader
            if self.stopping:
                os.close(fd)
                return
            data = self.contents[min(self.opens, len(self.contents) - 1)]
            self.opens += 1
            try:
                with os.fdopen(fd, "wb") as f:
                    f.write(data)
            except BrokenPipeError:
                pass
            # The next open is a new reader's, not more bytes for the one still reading.
            while not self.stopping and not self.reader_gone():
                time.sleep(0.01)

    def stop(self):
        """The opens served; the writer waiting for the next is released."""
        opens = self.opens
        self.stopping = True
        fd = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
        self.thread.join(TIMEOUT_S)
        os.close(fd)
        return opens


@unittest.skipUnless(SLIVO, "SLIVO names the built program")
class BadInputTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="slivo-badinput-")

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.directory, name)

    def write(self, name, contents):
        with open(self.path(name), "wb") as f:
            f.write(contents)
        return self.path(name)

    def assertRefused(self, status, stdout, stderr, *expected):
        """Status 2, nothing on stdout, one printable line on stderr naming the problem."""
        text = stderr.decode("latin-1")
        self.assertEqual(status, 2, text)
        self.assertEqual(stdout, b"", text)
        self.assertTrue(text.endswith("\n") and text.count("\n") == 1, repr(text))
        self.assertTrue(text.startswith("slivo: "), repr(text))
        self.assertTrue(all(0x20 <= b < 0x7F for b in stderr[:-1]), repr(text))
        for part in expected:
            self.assertIn(part, text)

    def assertUntouched(self, before):
        """The directory holds exactly the files `before` names, with the same contents."""
        now = {}
        for name in os.listdir(self.directory):
            with open(self.path(name), "rb") as f:
                now[name] = f.read()
        self.assertEqual(now, before)

    def test_malformed_recordings(self):
        for name, contents, expected in MALFORMED_RECORDINGS:
            with self.subTest(name):
                recording = self.write("bad.rec", contents)
                result = run(["--play", recording, "--headless"])
                self.assertRefused(result.returncode, result.stdout, result.stderr,
                                   "'" + recording + "': " + expected)

    def test_unreadable_recordings(self):
        huge = self.path("huge.rec")
        with open(huge, "wb") as f:  # sparse: no disk is written
            f.truncate((64 << 20) + 1)
        cases = [
            ("a missing file", self.path("missing.rec"), "cannot open: No such file or directory"),
            ("a large file of zeros", huge, "line 1: binary data (byte 0x00)"),
            ("an endless file", "/dev/zero", "line 1: binary data (byte 0x00)"),
            ("an endless line", "/dev/urandom", "line 1: "),
            ("a folder", self.directory, "that is a folder, not a recording"),
        ]
        for name, recording, expected in cases:
            with self.subTest(name):
                result = run(["--play", recording, "--headless"])
                self.assertRefused(result.returncode, result.stdout, result.stderr,
                                   "'" + recording + "': " + expected)

    def test_recordings_that_play(self):
        for name, contents, warning in PLAYABLE_RECORDINGS:
            for mode, lines in ((["--play"], 52), (["--verify"], 3)):
                with self.subTest(name, mode=mode[0]):
                    recording = self.write("ok.rec", contents)
                    result = run(mode + [recording] + (["--headless"] if lines == 52 else []))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    expected = f"slivo: '{recording}': {warning}\n" if warning else ""
                    self.assertEqual(result.stderr.decode("latin-1"), expected)
                    self.assertEqual(result.stdout.decode("utf-8").count("\n"), lines)

    def test_verify_reads_a_stream_as_it_reads_the_file(self):
        recording = os.path.join(GOLDEN, "games.rec")
        with open(os.path.join(GOLDEN, "games.verify"), "rb") as f:
            report = f.read()
        with open(recording, "rb") as f:
            contents = f.read()
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        writer = FifoWriter(fifo, [contents])
        cases = [
            ("a pipe", lambda: subprocess.run([SLIVO, "--verify", "/dev/stdin"], input=contents,
                                              capture_output=True, timeout=TIMEOUT_S)),
            ("process substitution", lambda: subprocess.run(
                ["bash", "-c", 'exec "$0" --verify <(cat "$1")', SLIVO, recording],
                capture_output=True, timeout=TIMEOUT_S)),
            ("a FIFO", lambda: run(["--verify", fifo])),
        ]
        try:
            for name, verify in cases:
                with self.subTest(name):
                    result = verify()
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertEqual(result.stdout, report)
        finally:
            writer.stop()

    def test_verify_reports_the_very_bytes_it_replays(self):
        """A FIFO gives a forged recording (its steering keys swapped) to the first open and the
        honest one to any other: the one open there is reads the forgery, and the report is its
        own, not the honest file's."""
        with open(os.path.join(GOLDEN, "games.rec"), "rb") as f:
            honest = f.read()
        forged = honest.replace(b" F\n", b" X\n").replace(b" H\n", b" F\n").replace(b" X\n",
                                                                                   b" H\n")
        alone = run(["--verify", self.write("forged.rec", forged)])
        self.assertNotEqual(alone.stdout, run(["--verify", os.path.join(GOLDEN, "games.rec")]).stdout)
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        writer = FifoWriter(fifo, [forged, honest, honest])
        try:
            result = run(["--verify", fifo])
        finally:
            opens = writer.stop()
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (alone.returncode, alone.stdout, alone.stderr))
        self.assertEqual(opens, 1)

    def test_record_refuses_a_fifo_nobody_reads(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        result = run(["--record", fifo, "--force"], cwd=self.directory)
        self.assertRefused(result.returncode, result.stdout, result.stderr,
                           "'" + fifo + "': a FIFO that nobody reads")
        # With a reader, it is taken: here the missing terminal is what stops the game.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            result = run(["--record", fifo, "--force"], cwd=self.directory)
        finally:
            os.close(reader)
        self.assertRefused(result.returncode, result.stdout, result.stderr, "needs a terminal")

    def test_a_recording_larger_than_any_limit_plays(self):
        """Read as it is played: 68 MB of comments, then the game."""
        recording = self.path("long.rec")
        comment = b"#" + b"x" * 3998 + b"\n"
        with open(recording, "wb") as f:
            f.write(HEADER + b"key 0 N\nkey 0 \\r\n")
            for _ in range(17000):
                f.write(comment)
            f.write(b"key 5 H\nend 30\n")
        result = run(["--play", recording, "--headless"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout.decode("utf-8").count("\n"), 52)

    def test_raw_bytes_of_a_recording_are_escaped_in_the_message(self):
        recording = self.write("raw.rec", HEADER + b"key 4 \\\x9b\n")
        result = run(["--play", recording, "--headless"])
        self.assertRefused(result.returncode, result.stdout, result.stderr, "line 3:")

    def test_a_speed_too_small_to_keep_a_clock_is_refused_or_keeps_one(self):
        recording = self.write("slow.rec", HEADER + b"speed 0.00000000000000000000000000001\n"
                               b"key 0 N\nkey 0 \\r\nend 20\n")
        result = run(["--play", recording, "--headless"])
        if result.returncode == 2:
            self.assertRefused(result.returncode, result.stdout, result.stderr, "line 3:")
            return
        self.assertEqual(result.returncode, 0, result.stderr)
        time_shown = result.stdout.decode("utf-8").splitlines()[3][30:35]
        self.assertRegex(time_shown, r"^\d\d:\d\d$")

    def test_bad_options(self):
        good = self.write("good.rec", HEADER + b"key 0 N\nkey 0 \\r\nend 5\n")
        speed_range = "--speed takes a number from 0.001 to 1000000000"
        cases = [
            (["--bogus"], "unrecognized option '--bogus'"),
            (["--bogus=3"], "unrecognized option '--bogus=3'"),
            (["-x"], "invalid option -- 'x'"),
            (["--s"], "option '--s' is ambiguous; possibilities:"),
            (["--mute=yes"], "option '--mute' doesn't allow an argument"),
            (["--speed"], "option '--speed' requires an argument"),
            (["--speed", "0"], speed_range + ", not '0'"),
            (["--speed", "-5"], speed_range + ", not '-5'"),
            (["--speed", "fast"], speed_range),
            (["--speed", "nan"], speed_range),
            (["--speed", "inf"], speed_range),
            (["--speed", "12x"], speed_range),
            (["--speed", " 5"], speed_range + ", not ' 5'"),
            (["--speed", "0x10"], speed_range + ", not '0x10'"),
            (["--speed", "1e3"], speed_range),
            (["--speed="], speed_range + ", not ''"),
            (["--play"], "option '--play' requires an argument"),
            (["--record"], "option '--record' requires an argument"),
            (["--verify"], "option '--verify' requires an argument"),
            (["--verify", good, "--mute"], "--verify FILE takes no other option"),
            (["--record", ""], "slivo: --record needs a file name, not an empty one"),
            (["--play", ""], "slivo: --play needs a file name, not an empty one"),
            (["--play", "", "--headless"], "slivo: --play needs a file name, not an empty one"),
            (["--record", self.directory], "'" + self.directory + "': that is a folder; --record "
             "needs a file name"),
            (["--record", self.directory, "--force"], "'" + self.directory + "': that is a folder"),
            (["--headless"], "--headless needs --play FILE"),
            (["--play", good, "--record", self.path("out.rec")], "exclude each other"),
            (["--play", good, "--headless", "--window"], "exclude each other"),
            (["--mute", "--sound"], "exclude each other"),
            (["--force"], "--force goes with --record FILE"),
            (["--aspect", "wide"], "--aspect takes 4:3 or square, not 'wide'"),
            (["--scale", "big"], "--scale takes sharp or integer, not 'big'"),
            (["game.rec"], "extra operand 'game.rec'"),
            (["--", "--mute"], "extra operand '--mute'"),
        ]
        for args, expected in cases:
            with self.subTest(" ".join(args)):
                result = run(args)
                self.assertRefused(result.returncode, result.stdout, result.stderr, expected)
                self.assertUntouched({"good.rec": HEADER + b"key 0 N\nkey 0 \\r\nend 5\n"})

    def test_links_refused(self):
        """--link of a file that cannot be linked, --play of a link that holds no recording: each
        one line, before any frontend starts (so the live cases need no terminal either)."""
        def carrying(raw):
            return ("https://example.org/play/#r=" +
                    base64.urlsafe_b64encode(raw).decode("ascii").rstrip("="))

        def deflated(data):
            deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
            return deflate.compress(data) + deflate.flush()

        def link(data):
            return carrying(deflated(data))

        good = HEADER + b"key 0 N\nkey 0 \\r\nend 5\n"
        recording = self.write("good.rec", good)
        bad = self.write("bad.rec", HEADER + b"jump 3 F\n")
        keys = random.Random(5)
        long_game = HEADER + b"key 0 N\nkey 0 \\r\n" + b"".join(
            b"key %d %s\n" % (frame, keys.choice([b"F", b"G", b"H"]))
            for frame in range(1, 200000, 3))
        too_long = self.write("long.rec", long_game)
        deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
        zeros = bytes(1 << 20)
        bomb = b"".join(deflate.compress(zeros) for _ in range(65)) + deflate.flush()
        bomb_link = carrying(bomb)
        cut = carrying(deflated(good)[:-4])
        cases = [
            (["--link", bad], "'" + bad + "': line 3: unknown record 'jump'"),
            (["--link", self.path("missing.rec")], "cannot open: No such file or directory"),
            (["--link", too_long], "share the file itself"),
            (["--link", recording, "--page", "ftp://example.org/"],
             "--page takes an http:// or https:// address without a fragment, not "
             "'ftp://example.org/'"),
            (["--link", recording, "--page", "https://example.org/#x"], "without a fragment"),
            (["--play", link(good) + "="], "the link: what follows #r= is not base64url"),
            (["--play", link(good) + "!", "--headless"], "not base64url"),
            (["--play", cut, "--headless"], "the link: its recording is cut short or damaged"),
            (["--play", cut], "the link: its recording is cut short or damaged"),
            (["--play", bomb_link, "--headless"], "the link: its recording inflates past 64 MiB"),
            (["--play", link(b"hello\n"), "--headless"],
             "the link holds no valid recording: line 1: not a recording"),
            (["--play", link(good), "--export", self.path("a.png")], "not a link"),
        ]
        for args, expected in cases:
            with self.subTest(" ".join(a[:60] for a in args)):
                result = run(args)
                self.assertRefused(result.returncode, result.stdout, result.stderr, expected)
        self.assertFalse(os.path.exists(self.path("a.png")))

        # And a good one: one line on stdout, which replays as the file does.
        made = run(["--link", recording, "--page", "https://example.org/play/"])
        self.assertEqual((made.returncode, made.stderr), (0, b""))
        self.assertEqual(made.stdout.decode("ascii"), link(good) + "\n")
        played = run(["--play", made.stdout.decode("ascii").strip(), "--headless"])
        self.assertEqual(played.returncode, 0, played.stderr)
        self.assertEqual(played.stdout, run(["--play", recording, "--headless"]).stdout)

    def test_outside_text_is_quoted_in_messages(self):
        """Option values and file names reach stderr quoted: no escape sequence, no line break."""
        cases = [
            (["--speed", "1\x1b[2J\x1b]0;X\x07"], "not '1\\x1B[2J\\x1B]0;X\\x07'"),
            (["--bo\x1b[31mgus"], "unrecognized option '--bo\\x1B[31mgus'"),
            (["--aspect", "a\nb"], "not 'a\\x0Ab'"),
            (["--play", "/nope/\x1b[2Jx.rec", "--headless"], "'/nope/\\x1B[2Jx.rec': cannot open"),
            (["--verify", "/nope/\x1b[2Jx.rec"], "'/nope/\\x1B[2Jx.rec': cannot open"),
            (["--record", "/nope/\x1b[2Jx"], "'/nope/\\x1B[2Jx': cannot create"),
            (["extra\roperand"], "extra operand 'extra\\x0Doperand'"),
        ]
        for args, expected in cases:
            with self.subTest(repr(args)):
                result = run(args, cwd=self.directory)
                self.assertRefused(result.returncode, result.stdout, result.stderr, expected)

    def test_a_failed_write_to_stdout_is_an_error(self):
        """Into a full disk: status 2 and one line on stderr, for every command that prints."""
        good = self.write("good.rec", HEADER + b"key 0 N\nkey 0 \\r\nend 5\n")
        for args in (["--help"], ["--version"], ["--play", good, "--headless"], ["--verify", good]):
            with self.subTest(" ".join(args)):
                with open("/dev/full", "wb") as full:
                    result = subprocess.run([SLIVO] + args, stdin=subprocess.DEVNULL, stdout=full,
                                            stderr=subprocess.PIPE, timeout=TIMEOUT_S)
                self.assertRefused(result.returncode, b"", result.stderr,
                                   "cannot write the output: No space left on device")

    def test_a_pipe_without_its_reader_is_a_failed_write(self):
        """slivo --help | (exec 0<&-; true): the write fails and is reported, rather than the
        program dying of SIGPIPE without a word."""
        good = self.write("good.rec", HEADER + b"key 0 N\nkey 0 \\r\nend 5\n")
        for args in (["--help"], ["--version"], ["--play", good, "--headless"], ["--verify", good]):
            with self.subTest(" ".join(args)):
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    # As from a shell: SIGPIPE at its default in the program.
                    result = subprocess.run([SLIVO] + args, stdin=subprocess.DEVNULL,
                                            stdout=writer, stderr=subprocess.PIPE,
                                            timeout=TIMEOUT_S, restore_signals=True)
                finally:
                    os.close(writer)
                self.assertRefused(result.returncode, b"", result.stderr,
                                   "cannot write the output: Broken pipe")

    def test_a_stack_too_small_is_refused(self):
        """ulimit -s 80: one line saying what is needed, not a segmentation fault."""
        import resource
        good = self.write("good.rec", HEADER + b"key 0 N\nkey 0 \\r\nend 5\n")

        def small_stack():
            resource.setrlimit(resource.RLIMIT_STACK, (80 * 1024, 80 * 1024))

        for args in (["--verify", good], ["--play", good, "--headless"], []):
            with self.subTest(" ".join(args) or "the terminal game"):
                result = subprocess.run([SLIVO] + args, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        timeout=TIMEOUT_S, preexec_fn=small_stack)
                self.assertRefused(result.returncode, result.stdout, result.stderr,
                                   "the stack limit is 80 KiB", "ulimit -s")

    def test_no_terminal(self):
        """slivo < /dev/null > file: refused before anything is drawn."""
        for args in ([], ["--mute"], ["--speed", "50"]):
            with self.subTest(" ".join(args) or "no options"):
                result = run(args, cwd=self.directory)
                self.assertRefused(result.returncode, result.stdout, result.stderr,
                                   "needs a terminal")

    def test_unusable_terminals(self):
        for term in ("dumb", None, "", "no-such-terminal"):
            with self.subTest(f"TERM={term}" if term is not None else "TERM unset"):
                status, stderr, shown = run_in_pty([], term, self.directory)
                self.assertRefused(status, b"", stderr)
                self.assertEqual(shown, b"", "the terminal was written to")

    def test_the_terminal_type_is_quoted_in_its_message(self):
        """TERM is outside text: its control bytes as \\xHH, a long one cut with its mark, and any
        length an unknown type."""
        for term, expected in [
            ("xterm\x1b[31m", "the terminal type 'xterm\\x1B[31m' is unknown"),
            ("y" * 200, "the terminal type '" + "y" * 60 + "'... is unknown"),
            ("x" * 5000, "the terminal type '" + "x" * 60 + "'... is unknown"),
        ]:
            with self.subTest(f"TERM of {len(term)} characters"):
                status, stderr, shown = run_in_pty([], term, self.directory)
                self.assertRefused(status, b"", stderr, expected)
                self.assertEqual(shown, b"", "the terminal was written to")

    def test_no_window_system_answers(self):
        """--window where a window system is named but none answers: refused, rather than a game
        played where nobody can see it."""
        if b"window" not in run(["--version"]).stdout:
            self.skipTest("this build has no window frontend")
        display = next(f":{n}" for n in range(990, 1200)
                       if not os.path.exists(f"/tmp/.X11-unix/X{n}")
                       and not os.path.exists(f"/tmp/.X{n}-lock"))
        for name, value, extra in (("DISPLAY", display, {}),
                                   ("WAYLAND_DISPLAY", "slivo-nowhere",
                                    {"XDG_RUNTIME_DIR": self.directory})):
            with self.subTest(f"{name}={value}"):
                env = {key: text for key, text in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
                env.update(extra, SDL_AUDIODRIVER="dummy", **{name: value})
                # The system libraries under SDL keep allocations to the end that LeakSanitizer
                # cannot attribute (as for the window's own tests).
                env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                             "detect_leaks=0"]))
                result = run(["--window", "--record", self.path("new.rec")], env=env,
                             cwd=self.directory)
                self.assertRefused(result.returncode, result.stdout, result.stderr,
                                   f"{name}='{value}'")
                self.assertUntouched({})

    def test_record_refuses_an_existing_file(self):
        self.write("old.rec", b"precious\n")
        result = run(["--record", self.path("old.rec")], cwd=self.directory)
        self.assertRefused(result.returncode, result.stdout, result.stderr,
                           "old.rec': the file exists (--force overwrites it)")
        self.assertUntouched({"old.rec": b"precious\n"})

    def test_record_leaves_nothing_when_there_is_no_terminal(self):
        result = run(["--record", self.path("new.rec")], cwd=self.directory)
        self.assertRefused(result.returncode, result.stdout, result.stderr, "needs a terminal")
        self.assertUntouched({})

    def test_record_leaves_nothing_in_an_unusable_terminal(self):
        for term in ("dumb", None):
            with self.subTest(f"TERM={term}"):
                status, stderr, shown = run_in_pty(["--record", self.path("new.rec")], term,
                                                   self.directory)
                self.assertRefused(status, b"", stderr)
                self.assertEqual(shown, b"")
                self.assertUntouched({})

    def test_record_force_keeps_the_old_file_when_the_game_cannot_start(self):
        self.write("old.rec", b"precious\n")
        result = run(["--record", self.path("old.rec"), "--force"], cwd=self.directory)
        self.assertRefused(result.returncode, result.stdout, result.stderr, "needs a terminal")
        self.assertUntouched({"old.rec": b"precious\n"})

    def test_record_into_a_missing_folder(self):
        target = self.path("no/such/folder/new.rec")
        result = run(["--record", target], cwd=self.directory)
        self.assertRefused(result.returncode, result.stdout, result.stderr,
                           "'" + target + "': cannot create")
        self.assertUntouched({})


if __name__ == "__main__":
    unittest.main()
