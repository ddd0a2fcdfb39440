#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# A game's start loads none of the capture libraries: the program needs neither libpng, giflib,
# libsndfile and the codecs libsndfile pulls in, nor FFmpeg or SDL, directly or through another
# library; the capture module needs them instead (its own list tells that the names looked for
# are the ones the libraries have).
#   test_program_needs.sh PROGRAM CAPTURE_MODULE
program=$1
module=$2
fail() { echo "FAIL: $*"; exit 1; }
command -v readelf >/dev/null ||
  { echo "skipped: readelf is not installed (apt-get install binutils)"; exit 77; }
captures='lib\(png[0-9]*\|gif\|sndfile\|FLAC\|vorbis\|vorbisenc\|opus\|ogg\|mpg123\|mp3lame\)[.-]'
others='lib\(avcodec\|avformat\|avutil\|swscale\|swresample\|SDL2\)[.-]'

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
direct=$(needed "$program" | grep "$captures\|$others")
[ -z "$direct" ] || fail "the program needs $(echo "$direct" | tr '\n' ' ')"
needed "$module" | grep -q '^libpng' || fail "the capture module does not need libpng: $(needed "$module")"
# Through the libraries the program does need, as the dynamic loader resolves them.
if command -v ldd >/dev/null; then
  loaded=$(ldd "$program" | awk '{print $1}' | grep "$captures\|$others")
  [ -z "$loaded" ] || fail "the program loads $(echo "$loaded" | tr '\n' ' ')"
fi
echo ok
