// SPDX-License-Identifier: GPL-2.0-or-later
// The functions of the page's script (slivo_web.js) that the browser frontend calls.
#pragma once

#include <cstdint>

extern "C" {

// Sizes the canvas and listens for keys, pointer presses and the restart button.
void slivo_web_init(int width, int height);
// Puts the rectangle x, y, w, h of a width x height RGBA picture into the canvas, first giving the
// canvas that size when it has another (which blanks it).
void slivo_web_present(const std::uint32_t* pixels,
                       int width,
                       int height,
                       int x,
                       int y,
                       int w,
                       int h);
// The picture at its own size, width x height RGBA pixels that stay at `pixels` for the run:
// what the page reads back as window.slivoPicture() (tests and tools read the screen there,
// whatever the canvas's scale).
void slivo_web_picture(const std::uint32_t* pixels, int width, int height);
// The cursor's layer over the canvas: the rectangle x, y, w, h of the picture at the canvas's size
// (rows pitch pixels apart) drawn with the cursor lit, shown from phaseOriginMs on the page's clock
// (performance.now) in the blink's phases, lit first; w 0: no cursor. `litRow`: the cursor's text
// row lit at the picture's own size, its first pixel row `litTop`, for window.slivoPicture() while
// the cursor is lit, which stays there until the next call (`pixels` only during this one).
void slivo_web_cursor(const std::uint32_t* pixels,
                      int pitch,
                      int x,
                      int y,
                      int w,
                      int h,
                      double phaseOriginMs,
                      const std::uint32_t* litRow,
                      int litTop);
// The canvas's size in device pixels as the page lays it out, into out[0] (width) and out[1]
// (height); both 0 before the page has laid it out.
void slivo_web_canvas_size(int* out);
// The oldest key typed since the last call: a Unicode code point, or kExtendedKey | scan code;
// -1 when none waits.
int slivo_web_take_key();
// The local time of day in hundredths of a second since midnight.
int slivo_web_local_hundredths();
// The first two gamepads, four words each in out[0..7]: 1 when connected, the left stick's x and y
// (-32768..32767), the buttons south, east, west, north, d-pad up, down, left, right, Back, Start
// as bits 0..9.
void slivo_web_read_gamepads(int* out);
// Returns at once while the page is shown (0); while it is hidden (another tab in front, a
// minimised window) sleeps until it is shown again and returns 1.
int slivo_web_wait_visible();
// Sleeps up to `ms` milliseconds, less when a key, a pad, the restart button or a new layout
// comes (an Asyncify import, as emscripten_sleep).
void slivo_web_sleep(int ms);
// 1: the line editor waits for a key (the page offers the keys of an answer); 0: frames run.
void slivo_web_line_editor(int waiting);
// The audio clock in seconds; negative while the page may not make sound yet.
double slivo_web_audio_time();
// A square wave of frequencyHz from startSeconds on the audio clock, lasting durationSeconds.
void slivo_web_tone(double frequencyHz, double startSeconds, double durationSeconds);
// Stops every tone scheduled, at once.
void slivo_web_silence();
// A program starts: keys typed from now on go to it.
void slivo_web_started();
// A game is over (its message is on the screen): keys held on the page stop repeating, and the page
// offers `recording`, the run's recording so far, for saving.
void slivo_web_game_over(const char* recording);
// The program has ended: the page says so (with `message` when not empty), offers a restart and
// `recording`, the whole run's recording, for saving.
void slivo_web_ended(const char* message, const char* recording);
// 1 when the page's "Modern keys" box is ticked: read as a run starts, for that run's settings.
int slivo_web_modern_keys();
// 1 once after the restart button was pressed.
int slivo_web_take_restart();
// 1 while a recording the page was handed (a file opened or dropped, a link) waits to be replayed.
int slivo_web_replay_offered();
// Takes that recording: its text, and its name into *name, both allocated with malloc for the
// caller to free.
char* slivo_web_take_replay(char** name);
// The recording handed over cannot be replayed: the page says `message` and nothing else changes.
void slivo_web_refused(const char* message);
// The run played on the page (not a replay) that the page keeps (platform/web/kept_games.js):
// it starts; a game of it is over (its number, passes, score, and length as [H:]MM:SS); it has
// ended. The page reads the recording so far as it stores (slivo_web_kept_so_far,
// app/web_kept.cpp).
void slivo_web_kept_run_started();
void slivo_web_kept_game(int number, double passes, int score, const char* length);
void slivo_web_kept_run_ended();
// The page's cells (code page 437 code and attribute, two bytes each) that stay at `cells` for the
// run: what the page reads back as window.slivoText() (tests read the screen's text there).
void slivo_web_text(const void* cells);

// The viewer's control bar, while a recording is watched: shown with its slider's range
// 0..lastFrame, or hidden (-1).
void slivo_web_viewer(int lastFrame);
// The replay's status line, for the bar's readout (never drawn in the page).
void slivo_web_viewer_status(const char* text);
// The frame shown, for the slider.
void slivo_web_viewer_frame(int frame);
// The frame the slider last asked for, once; -1 when it asked for none since the last call.
int slivo_web_take_seek();
}

namespace platform::web {

inline constexpr int kExtendedKey = 0x40000000;

}  // namespace platform::web
