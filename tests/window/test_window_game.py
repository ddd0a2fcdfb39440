# SPDX-License-Identifier: GPL-2.0-or-later
"""The whole program in a window, as a person plays it: under Xvfb, keys sent with xdotool, the
window's pixels read back with ImageMagick's import.

Needs Debian's xvfb, xdotool and imagemagick; without them every test is skipped (status 77).
"""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SLIVO = os.environ.get("SLIVO", "")
# The games' kept runs, and the HOME of every program the tests start (openbox writes its log
# there): folders of the tests' own, never the user's, gone once every game and server has ended.
_OWN = tempfile.mkdtemp(prefix="slivo-window-state-")
atexit.register(shutil.rmtree, _OWN, ignore_errors=True)
KEPT_STATE = os.path.join(_OWN, "state")
HOME = os.path.join(_OWN, "home")
os.mkdir(KEPT_STATE)
os.mkdir(HOME)
CLOSE_WINDOW = os.environ.get("SLIVO_X11_CLOSE", "")
TOOLS = ["Xvfb", "xdotool", "import"]
# A short recorded game, for replays.
REPLAYED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "steering.rec")

LIGHT_GREY = (0xAA, 0xAA, 0xAA)
BLACK = (0, 0, 0)
CYAN = (0x00, 0xAA, 0xAA)

# The picture: 720x400 VGA pixels with an 18x16 border, shown 4:3, fitted into the window.
TEXT_WIDTH, TEXT_HEIGHT, BORDER_X, BORDER_Y = 720, 400, 18, 16


def wait_until(condition, what, timeout=30.0):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def start_xvfb(size="1280x1024", *options):
    """An X server of our own, on a display number it chooses; the process and the display. It
    never resets: a server left without clients (the last game gone, the manager killed) otherwise
    starts afresh, and a game connecting meanwhile is refused."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", *options,
         "-nolisten", "tcp", "-noreset"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        return xvfb, ":" + pipe.readline().strip()


def environment(display):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display,
           "HOME": HOME, "SDL_AUDIODRIVER": "dummy",
           # The games played are kept: in a folder of the test's, never the user's.
           "XDG_STATE_HOME": KEPT_STATE}
    for name in ["ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"]:
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def game_window(game, env, timeout=30.0):
    """The id of the window of `game` (a Popen with stderr piped) once it shows; a game that ends
    before is reported with what it printed."""
    def shown():
        if game.poll() is not None:
            raise AssertionError(f"the game ended with {game.returncode} before its window "
                                 f"showed: {game.stderr.read()!r}")
        # This game's window, not one of a game before that its server has yet to take down. Its
        # title may carry a note after the name.
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(game.pid),
                               "--name", "^Slivo( |$)"], env=env,
                              capture_output=True).stdout.split()
    return wait_until(shown, "the window", timeout)[0].decode()


class Ppm:
    """A screenshot as ImageMagick's import writes it (binary PPM): its size and its pixels."""

    def __init__(self, ppm):
        parts = ppm.split(maxsplit=4)
        if parts[0] != b"P6" or parts[3] != b"255":
            raise AssertionError("unexpected picture format")
        self.width, self.height = int(parts[1]), int(parts[2])
        self.data = parts[4]

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.data[at:at + 3])


class Picture(Ppm):
    """The window's pixels, addressed by text cell."""

    def __init__(self, ppm):
        super().__init__(ppm)
        tall = 1.35
        fit = min(self.width / (TEXT_WIDTH + 2 * BORDER_X),
                  self.height / ((TEXT_HEIGHT + 2 * BORDER_Y) * tall))
        self.text_w = round(TEXT_WIDTH * fit)
        self.text_h = round(TEXT_HEIGHT * tall * fit)
        self.text_x = (self.width - self.text_w) // 2
        self.text_y = (self.height - self.text_h) // 2

    def cell_pixels(self, row, column):
        """The pixels inside a cell (1-based), one output pixel in from its edges."""
        x0 = self.text_x + (column - 1) * self.text_w / 80
        x1 = self.text_x + column * self.text_w / 80
        y0 = self.text_y + (row - 1) * self.text_h / 25
        y1 = self.text_y + row * self.text_h / 25
        return [self.pixel(x, y) for y in range(int(y0) + 1, int(y1) - 1)
                for x in range(int(x0) + 1, int(x1) - 1)]

    def cell_colours(self, row, column):
        return set(self.cell_pixels(row, column))


class WindowGame(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        if missing or not SLIVO or not CLOSE_WINDOW:
            raise unittest.SkipTest("needs " + ", ".join(missing or ["SLIVO and SLIVO_X11_CLOSE"]))
        cls.xvfb, cls.display = start_xvfb()
        cls.env = environment(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def run_tool(self, *args, env=None):
        return subprocess.run(args, env=env or self.env, check=True, capture_output=True,
                              timeout=20).stdout

    def picture(self, window, env=None):
        return Picture(self.run_tool("import", "-window", window, "-depth", "8", "ppm:-", env=env))

    def start(self, *options, env=None):
        env = env or self.env
        game = subprocess.Popen([SLIVO, "--window", "--mute", "--no-keep", *options], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        def stop():
            if game.poll() is None:
                game.kill()
            game.communicate()
        self.addCleanup(stop)
        return game, game_window(game, env)

    def skier_columns(self, picture):
        """The playfield columns of row 19 that hold the skier's cyan on black."""
        found = []
        for column in range(2, 30):
            colours = picture.cell_colours(19, column)
            if CYAN in colours and BLACK in colours:
                found.append(column)
        return found

    def test_plays_steers_and_closes(self):
        game, window = self.start()
        # The question, light grey on black on row 13.
        first = wait_until(lambda: (lambda p: LIGHT_GREY in p.cell_colours(13, 42) and p)(
            self.picture(window)), "the joystick question")
        self.assertEqual(first.cell_colours(20, 60), {BLACK})

        self.run_tool("xdotool", "windowfocus", "--sync", window)
        self.run_tool("xdotool", "type", "--delay", "30", "N")
        self.run_tool("xdotool", "key", "Return")
        # The fixed screen: the first game's side panel is black on light grey.
        screen = wait_until(lambda: (lambda p: p.cell_colours(20, 60) == {LIGHT_GREY} and p)(
            self.picture(window)), "the fixed screen")
        # Steer right at once, long before the first tree can come down to the skier. It starts
        # with its head in column 21 of row 19; only steering takes it to column 25.
        self.run_tool("xdotool", "key", "H")
        for row, column in [(18, 40), (23, 35), (17, 75)]:
            self.assertEqual(screen.cell_colours(row, column), {LIGHT_GREY}, (row, column))
        self.assertIn(BLACK, screen.cell_colours(13, 45))  # the title's letters
        self.assertEqual(screen.cell_colours(5, 10), {BLACK})  # the playfield
        wait_until(lambda: max(self.skier_columns(self.picture(window)), default=0) >= 25,
                   "the skier to move right", timeout=5)

        self.run_tool(CLOSE_WINDOW, window)
        _, errors = game.communicate(timeout=10)
        self.assertEqual(game.returncode, 0)
        self.assertEqual(errors, b"")

    def test_print_screen_saves_the_picture_in_the_pictures_folder(self):
        home = tempfile.mkdtemp(prefix="slivo-shots-")
        self.addCleanup(shutil.rmtree, home)
        # The folder xdg-user-dir names, which comes before ~/Pictures; ~/Pictures without it.
        os.makedirs(os.path.join(home, "Pictures"))
        named = shutil.which("xdg-user-dir") is not None
        folder = os.path.join(home, "Shots" if named else "Pictures")
        os.makedirs(os.path.join(home, "config"))
        os.makedirs(os.path.join(home, "Shots"))
        with open(os.path.join(home, "config", "user-dirs.dirs"), "w") as dirs:
            dirs.write('XDG_PICTURES_DIR="$HOME/Shots"\n')
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        game, window = self.start(env=env)
        wait_until(lambda: LIGHT_GREY in self.picture(window, env).cell_colours(13, 42),
                   "the joystick question")
        shown = self.picture(window, env)
        self.run_tool("xdotool", "windowfocus", "--sync", window, env=env)

        def shots():
            return sorted(n for n in os.listdir(folder) if n.endswith(".png"))
        for count in (1, 2):
            self.run_tool("xdotool", "key", "Print", env=env)
            # Never a file written over: each press makes one more.
            wait_until(lambda: len(shots()) == count and shots(), f"screenshot {count}")
        for name in shots():
            self.assertRegex(name, r"^slivo-\d{8}-\d{6}(-\d+)?\.png$")
            with open(os.path.join(folder, name), "rb") as png:
                head = png.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            size = (int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big"))
            self.assertEqual(size, (shown.width, shown.height))
        title = self.run_tool("xdotool", "getwindowname", window, env=env).decode()
        self.assertIn("saved " + folder + "/slivo-", title)
        # The game never saw the key: the question is still waiting for its answer.
        self.assertIn(LIGHT_GREY, self.picture(window, env).cell_colours(13, 42))
        game.terminate()
        _, errors = game.communicate(timeout=10)
        self.assertEqual(errors, b"")

    def title(self, window):
        return self.run_tool("xdotool", "getwindowname", window).decode().strip()

    def test_the_title_carries_the_hint_while_the_question_waits(self):
        game, window = self.start()
        wait_until(lambda: "N Enter: keys" in self.title(window), "the hint in the title")
        self.assertTrue(self.title(window).startswith("Slivo "))
        self.assertIn("--modern-keys", self.title(window))
        self.run_tool("xdotool", "windowfocus", "--sync", window)
        self.run_tool("xdotool", "type", "--delay", "30", "N")
        self.run_tool("xdotool", "key", "Return")
        wait_until(lambda: self.title(window) == "Slivo", "the plain title once the game starts")
        self.run_tool(CLOSE_WINDOW, window)
        game.communicate(timeout=10)
        self.assertEqual(game.returncode, 0)

    def test_a_replay_has_no_hint(self):
        # Its note is the line of its own keys, not the question's hint.
        game, window = self.start("--play", REPLAYED, "--speed", "0.5")
        # The keys line comes with the replay's first picture: waited for, not slept for.
        wait_until(lambda: self.title(window).startswith("Slivo - Space pause"),
                   "the replay's keys in the title")
        self.run_tool(CLOSE_WINDOW, window)
        game.communicate(timeout=10)

    @unittest.skipUnless(shutil.which("xprop"), "needs xprop (x11-utils)")
    def test_the_window_has_the_programs_icon(self):
        _, window = self.start()
        # Set once the first picture is shown, so it may come a moment after the window.
        icon = wait_until(
            lambda: (lambda text: text if "Icon (" in text else None)(
                self.run_tool("xprop", "-id", window, "_NET_WM_ICON").decode()),
            "the window's icon", timeout=10.0)
        # xprop draws the icon it finds: the program's own, 64 pixels square.
        self.assertIn("Icon (64 x 64):", icon)

    def test_a_termination_signal_ends_with_its_status(self):
        game, _ = self.start()
        game.terminate()
        game.communicate(timeout=10)
        self.assertEqual(game.returncode, 128 + 15)

    def test_ctrl_c_stops_a_replay_mid_frame(self):
        # Frames of 100 s: the replay must stop at once, not when the frame is over.
        game, window = self.start("--play", REPLAYED, "--speed", "0.01")
        wait_until(lambda: self.picture(window).cell_colours(20, 60) == {LIGHT_GREY},
                   "the fixed screen")
        self.run_tool("xdotool", "windowfocus", "--sync", window)
        self.run_tool("xdotool", "key", "ctrl+c")
        _, errors = game.communicate(timeout=20)
        self.assertEqual(game.returncode, 0)
        self.assertEqual(errors, b"")

    def test_a_replay_that_beeps_ends_at_once_when_asked(self):
        # Past 255 characters the line editor beeps at every key, some 0.2 s each: the waits for
        # the beeps' tones must not hold up the way out.
        folder = tempfile.mkdtemp(prefix="slivo-window-beeps-")
        self.addCleanup(shutil.rmtree, folder)
        beeping = os.path.join(folder, "beeps.slivo")
        with open(beeping, "w") as f:
            f.write("slivo-recording 1\nclock 12:15:21.00\n" + "key 0 a\n" * 1000 + "key 0 \\r\n")
        for way, status in [("SIGTERM", 128 + 15), ("close", 0)]:
            with self.subTest(way):
                game, window = self.start("--play", beeping)
                wait_until(lambda: LIGHT_GREY in self.picture(window).cell_colours(13, 63),
                           "the answer typed")
                if way == "SIGTERM":
                    game.terminate()
                else:
                    self.run_tool(CLOSE_WINDOW, window)
                game.communicate(timeout=10)
                self.assertEqual(game.returncode, status)

    @unittest.skipUnless(shutil.which("setxkbmap"), "needs setxkbmap (x11-xkb-utils)")
    def test_dead_keys_and_the_compose_key_type_their_letters(self):
        # The compose table is read once the first picture is up: what it composes must still
        # reach the game, as the code page's letters.
        xvfb, display = start_xvfb()
        self.addCleanup(lambda: xvfb.poll() is None and (xvfb.kill(), xvfb.wait()))
        env = environment(display)
        self.run_tool("setxkbmap", "-display", display, "us", "-variant", "intl", "-option",
                      "compose:ralt", env=env)
        directory = tempfile.mkdtemp(prefix="slivo-window-")
        self.addCleanup(shutil.rmtree, directory)
        recording = os.path.join(directory, "run.slivo")
        game, window = self.start("--record", recording, env=env)
        self.run_tool("xdotool", "windowfocus", "--sync", window, env=env)
        cases = [(["dead_acute", "e"], "\\x82"),  # é
                 (["Multi_key", "a", "e"], "\\x91"),  # æ
                 (["dead_circumflex", "o"], "\\x93"),  # ô
                 (["x"], "x")]
        for keys, _ in cases:
            self.run_tool("xdotool", "key", *keys, env=env)
        expected = ["key 0 " + code for _, code in cases]

        def typed():
            with open(recording) as f:
                keys = [line for line in f.read().splitlines() if line.startswith("key ")]
            return keys if len(keys) >= len(expected) else None
        self.assertEqual(wait_until(typed, "the letters typed"), expected)
        self.run_tool(CLOSE_WINDOW, window, env=env)
        _, errors = game.communicate(timeout=10)
        self.assertEqual(game.returncode, 0)
        self.assertEqual(errors, b"")

    def test_refuses_without_a_window_system(self):
        env = {key: value for key, value in self.env.items() if key != "DISPLAY"}
        result = subprocess.run([SLIVO, "--window", "--mute"], env=env, capture_output=True,
                                timeout=20)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)

    def test_the_window_system_going_away_ends_the_game_as_a_lost_terminal(self):
        xvfb, display = start_xvfb()
        self.addCleanup(lambda: xvfb.poll() is None and (xvfb.kill(), xvfb.wait()))
        directory = tempfile.mkdtemp(prefix="slivo-window-")
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)  # after the game's end
        recording = os.path.join(directory, "run.slivo")
        env = environment(display)
        game, window = self.start("--record", recording, env=env)
        self.run_tool("xdotool", "windowfocus", "--sync", window, env=env)

        def answered():
            # Until the question has taken the answer, which the recording then shows, at frame 0.
            self.run_tool("xdotool", "type", "--delay", "30", "N", env=env)
            self.run_tool("xdotool", "key", "Return", env=env)
            time.sleep(0.3)
            with open(recording) as f:
                return "key 0 \\x0D" in f.read().splitlines()
        # Answered: the game is in play.
        wait_until(answered, "the answer to the question")
        xvfb.terminate()
        xvfb.wait()
        _, errors = game.communicate(timeout=20)
        self.assertEqual(game.returncode, 128 + 1)
        self.assertEqual(errors, b"slivo: the window system went away\n")
        with open(recording) as f:
            self.assertTrue(f.read().splitlines()[-1].startswith("end "), "no end line")
        replay = subprocess.run([SLIVO, "--play", recording, "--headless"], capture_output=True,
                                timeout=60)
        self.assertEqual(replay.returncode, 0, replay.stderr)


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    skipped_all = result.testsRun > 0 and len(result.skipped) == result.testsRun
    sys.exit(77 if skipped_all else (0 if result.wasSuccessful() else 1))
