# SPDX-License-Identifier: GPL-2.0-or-later
"""The picture in a window, read back from the X server: even strokes at fractional and whole
sizes, the 4:3 text area (also with --scale integer), and fullscreen covering the screen with and
without a window manager, and with one killed after the window opened, at 1280x1024 and 1920x1080
under Xvfb.

Needs Debian's xvfb, xdotool, x11-utils (xwininfo, xprop), imagemagick and openbox; without them
every test is skipped (status 77). With SLIVO_WINDOW_SHOTS set to a folder, each screenshot looked
at is also written there as a PNG named after its case.
"""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_window_game import Ppm, environment, game_window, start_xvfb, wait_until  # noqa: E402

SLIVO = os.environ.get("SLIVO", "")
SHOTS = os.environ.get("SLIVO_WINDOW_SHOTS", "")
TOOLS = ["Xvfb", "xdotool", "xwininfo", "xprop", "import", "openbox"]
LIGHT_GREY = (0xAA, 0xAA, 0xAA)
BLACK = (0, 0, 0)
TEXT_WIDTH, TEXT_HEIGHT = 720, 400


class Screen(Ppm):
    """A screenshot: the pixels and where the text area is (what is not border grey)."""

    def row(self, y, x0, x1):
        at = 3 * (y * self.width + x0)
        return [tuple(self.data[at + 3 * i:at + 3 * i + 3]) for i in range(x1 - x0)]

    def text_area(self, border=LIGHT_GREY):
        """The rectangle (x, y, width, height) that is not the border colour, in a picture whose
        text area has black edges, as the question screen has, whatever note the border below
        it holds."""
        middle_row = self.row(self.height // 2, 0, self.width)
        xs = [x for x, p in enumerate(middle_row) if p != border]
        # Down the text area's left edge: the border below it may hold a note in its middle.
        column = [self.pixel(xs[0], y) for y in range(self.height)]
        ys = [y for y, p in enumerate(column) if p != border]
        return xs[0], ys[0], xs[-1] - xs[0] + 1, ys[-1] - ys[0] + 1


def stem_runs(screen, area):
    """Runs of lit pixels along the text area's rows that show one source row each: for each,
    its coverage in grey pixels, its pixels fully grey, its pixels lit and the most blended
    pixels it has side by side. Strokes one pixel apart may come out as one run."""
    x, y, width, height = area
    runs = []
    for out_y in range(height):
        top = out_y * TEXT_HEIGHT // height
        if ((out_y + 1) * TEXT_HEIGHT - 1) // height != top:
            continue  # this output row mixes two source rows
        coverage = full = lit = blends = most_blends = 0
        for p in screen.row(y + out_y, x, x + width) + [BLACK]:
            if p == BLACK:
                if lit:
                    runs.append((coverage, full, lit, max(most_blends, blends)))
                coverage = full = lit = blends = most_blends = 0
                continue
            lit += 1
            coverage += p[0] / 0xAA
            full += p == LIGHT_GREY
            if p == LIGHT_GREY:
                most_blends, blends = max(most_blends, blends), 0
            else:
                blends += 1
    return runs


class WindowPicture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        if missing or not SLIVO:
            raise unittest.SkipTest("needs " + ", ".join(missing or ["SLIVO"]))

    def server(self, size, manager):
        """An Xvfb of that size, with openbox running on it when `manager`; the openbox process
        is kept as self.wm."""
        xvfb, display = start_xvfb(size, "-br")
        self.addCleanup(lambda: (xvfb.terminate(), xvfb.wait()))
        self.xvfb = xvfb
        env = environment(display)
        self.wm = None
        if manager:
            wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            self.addCleanup(lambda: (wm.poll() is None and wm.terminate(), wm.wait()))
            wait_until(lambda: b"window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                capture_output=True).stdout, "the window manager")
            self.wm = wm
        return env

    def kill_manager(self, env):
        """Kills the window manager without a word to anyone, and waits until the X server has
        dropped its windows: the root's _NET_SUPPORTING_WM_CHECK then names a window gone."""
        self.wm.kill()
        self.wm.wait()
        named = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                               capture_output=True, text=True).stdout.split()[-1]
        wait_until(lambda: subprocess.run(["xwininfo", "-id", named], env=env,
                                          capture_output=True).returncode != 0,
                   "the window manager's window to go")

    def start(self, env, *options):
        game = subprocess.Popen([SLIVO, "--window", "--mute", "--no-keep", *options], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        def stop():
            if game.poll() is None:
                game.kill()
            game.communicate()
        self.addCleanup(stop)
        # A loaded machine under the sanitizers can take its time to open a window.
        try:
            window = game_window(game, env, timeout=90)
        except AssertionError as failure:
            # Whether the X server itself went away tells a fault of the server's from the game's.
            ended = self.xvfb.poll()
            raise AssertionError(f"{failure}; the X server "
                                 + ("is running" if ended is None else f"ended with {ended}"))
        self.game = game
        return window

    def stop_game(self):
        self.game.terminate()
        self.game.communicate(timeout=10)

    def geometry(self, env, window):
        info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True,
                              check=True, text=True).stdout
        fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def shot(self, env, window, name):
        """The window's picture once the question shows in it, with the border in its corners
        (a window just resized may not have been drawn again yet)."""
        def question():
            ppm = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=env,
                                 capture_output=True, check=True).stdout
            screen = Screen(ppm)
            lit = any(screen.pixel(x, screen.height // 2) == LIGHT_GREY
                      for x in range(screen.width // 4, screen.width))
            corners = [screen.pixel(x, y) for x in [0, screen.width - 1]
                       for y in [0, screen.height - 1]]
            return screen if lit and corners == [LIGHT_GREY] * 4 else None
        screen = wait_until(question, "the question in " + name)
        if SHOTS:
            subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name + ".png")],
                           env=env, check=True)
        return screen

    def check_even_strokes(self, screen, name, whole=None):
        area = screen.text_area()
        x, y, width, height = area
        factor = width / TEXT_WIDTH
        runs = stem_runs(screen, area)
        self.assertGreater(len(runs), 20, name)
        for coverage, full, lit, blends in runs:
            source = round(coverage / factor)
            self.assertGreaterEqual(source, 1, (name, coverage, full, lit))
            # As wide as the source pixels scaled, to within rounding of the blends (nearest
            # neighbour would make a 2-pixel stem 3 or 4 pixels at 1.85), with one blended
            # pixel at an edge: two side by side only where a one-pixel gap is narrower than one.
            self.assertAlmostEqual(coverage, source * factor, delta=0.05,
                                   msg=(name, coverage, full, lit))
            self.assertLessEqual(blends, 2 if factor < 2 else 1, (name, coverage, full, lit))
            if whole:
                self.assertEqual((lit, full), (source * whole, source * whole), name)
        return area

    def check_shape(self, area, name, ratio=4 / 3):
        _, _, width, height = area
        self.assertAlmostEqual(width / height, ratio, delta=1.5 / height, msg=(name, area))

    def test_windowed_and_fullscreen_with_and_without_a_window_manager(self):
        # "killed": openbox runs as the window opens and is killed before the first Alt+Enter.
        for size in ["1280x1024", "1920x1080"]:
            screen_w, screen_h = map(int, size.split("x"))
            for manager in ["bare", "openbox", "killed"]:
                with self.subTest(size=size, manager=manager):
                    kind = size + "-" + manager
                    env = self.server(size, manager != "bare")
                    window = self.start(env)
                    if manager == "killed":
                        self.kill_manager(env)
                    windowed = self.geometry(env, window)
                    # About nine tenths of the screen, one way or the other.
                    self.assertTrue(0.85 * screen_w <= windowed[2] <= 0.9 * screen_w + 1 or
                                    0.85 * screen_h <= windowed[3] <= 0.9 * screen_h + 1,
                                    (kind, windowed))
                    area = self.check_even_strokes(self.shot(env, window, kind + "-window"),
                                                   kind + " window")
                    self.check_shape(area, kind + " window")

                    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env,
                                   check=True)
                    subprocess.run(["xdotool", "key", "alt+Return"], env=env, check=True)
                    wait_until(lambda: self.geometry(env, window) == (0, 0, screen_w, screen_h),
                               "fullscreen in " + kind)
                    # The picture covers the screen: the border in every corner.
                    screen = self.shot(env, window, kind + "-alt-enter")
                    self.assertEqual((screen.width, screen.height), (screen_w, screen_h))
                    area = self.check_even_strokes(screen, kind + " fullscreen")
                    self.check_shape(area, kind + " fullscreen")

                    subprocess.run(["xdotool", "key", "alt+Return"], env=env, check=True)
                    wait_until(lambda: self.geometry(env, window)[2:] == windowed[2:],
                               "the window's own size again in " + kind)
                    if manager == "killed":
                        # And again: each toggle finds the manager still gone.
                        subprocess.run(["xdotool", "key", "alt+Return"], env=env, check=True)
                        wait_until(lambda: self.geometry(env, window) == (0, 0, screen_w,
                                                                          screen_h),
                                   "fullscreen a second time in " + kind)

                    self.stop_game()

                    window = self.start(env, "--fullscreen")
                    wait_until(lambda: self.geometry(env, window) == (0, 0, screen_w, screen_h),
                               "--fullscreen in " + kind)
                    area = self.check_even_strokes(self.shot(env, window, kind + "-fullscreen"),
                                                   kind + " --fullscreen")
                    self.check_shape(area, kind + " --fullscreen")
                    self.stop_game()

    def test_whole_scales_are_exact_and_integer_keeps_the_shape(self):
        env = self.server("1920x1080", False)
        # Square pixels at a whole scale: every run exactly twice its source.
        window = self.start(env, "--aspect", "square", "--scale", "integer")
        area = self.check_even_strokes(self.shot(env, window, "1920x1080-square-integer"),
                                       "square integer", whole=2)
        self.assertEqual(area[2:], (1440, 800))
        self.stop_game()

        # 4:3 with --scale integer, fullscreen: the height twice 400, the width to 4:3.
        window = self.start(env, "--scale", "integer", "--fullscreen")
        wait_until(lambda: self.geometry(env, window) == (0, 0, 1920, 1080), "fullscreen")
        screen = self.shot(env, window, "1920x1080-integer-fullscreen")
        area = self.check_even_strokes(screen, "integer")
        self.assertEqual(area[3], 800)
        self.check_shape(area, "integer")
        x, y, width, height = area
        for row in range(0, height, 2):
            self.assertEqual(screen.row(y + row, x, x + width), screen.row(y + row + 1, x, x + width))


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    skipped_all = result.testsRun > 0 and len(result.skipped) == result.testsRun
    sys.exit(77 if skipped_all else (0 if result.wasSuccessful() else 1))
