# SPDX-License-Identifier: GPL-2.0-or-later
"""Watches an X server's root window for its first pixel that is not black, through the shared
memory extension (libX11 and libXext by ctypes): each poll is one request that copies the watched
rectangle into memory this process shares with the server, and one comparison with zeros. A poll
of the whole 1280x1024 screen takes about a millisecond, where a screenshot by xwd takes 10 to
20; the poller measures and reports its own interval.
"""

import ctypes
import ctypes.util
import time

_ZPIXMAP = 2
_IPC_PRIVATE = 0
_IPC_CREAT = 0o1000
_IPC_RMID = 0
_ALL_PLANES = ctypes.c_ulong(-1).value


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as bytes_per_line; only read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


class _ShmSegmentInfo(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int),
                ("shmaddr", ctypes.c_void_p), ("readOnly", ctypes.c_int)]


def _libraries():
    x11 = ctypes.CDLL("libX11.so.6")
    xext = ctypes.CDLL("libXext.so.6")
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XDefaultVisual.restype = ctypes.c_void_p
    x11.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xext.XShmQueryExtension.argtypes = [ctypes.c_void_p]
    xext.XShmCreateImage.restype = ctypes.POINTER(_XImage)
    xext.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint,
                                     ctypes.c_int, ctypes.c_void_p,
                                     ctypes.POINTER(_ShmSegmentInfo), ctypes.c_uint,
                                     ctypes.c_uint]
    xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(_ShmSegmentInfo)]
    xext.XShmDetach.argtypes = [ctypes.c_void_p, ctypes.POINTER(_ShmSegmentInfo)]
    xext.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XImage),
                                  ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
    libc.shmat.restype = ctypes.c_void_p
    libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    libc.shmdt.argtypes = [ctypes.c_void_p]
    libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
    libc.memcmp.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
    return x11, xext, libc


class RootPoller:
    """The root window of `display` (":N"), or the rectangle (x, y, width, height) of it."""

    def __init__(self, display, rect=None):
        self._x11, self._xext, self._libc = _libraries()
        self._display = self._x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError(f"cannot open display {display}")
        if not self._xext.XShmQueryExtension(self._display):
            raise RuntimeError("the X server has no shared memory extension")
        screen = self._x11.XDefaultScreen(self._display)
        if rect is None:
            rect = (0, 0, self._x11.XDisplayWidth(self._display, screen),
                    self._x11.XDisplayHeight(self._display, screen))
        self._x, self._y, width, height = rect
        self._root = self._x11.XDefaultRootWindow(self._display)
        self._info = _ShmSegmentInfo()
        self._image = self._xext.XShmCreateImage(
            self._display, self._x11.XDefaultVisual(self._display, screen),
            self._x11.XDefaultDepth(self._display, screen), _ZPIXMAP, None,
            ctypes.byref(self._info), width, height)
        self._size = self._image.contents.bytes_per_line * height
        self._info.shmid = self._libc.shmget(_IPC_PRIVATE, self._size, _IPC_CREAT | 0o600)
        if self._info.shmid < 0:
            raise OSError(ctypes.get_errno(), "shmget")
        self._info.shmaddr = self._libc.shmat(self._info.shmid, None, 0)
        self._image.contents.data = self._info.shmaddr
        self._xext.XShmAttach(self._display, ctypes.byref(self._info))
        self._x11.XSync(self._display, 0)
        # Gone once both sides let go of it, even if this process is killed.
        self._libc.shmctl(self._info.shmid, _IPC_RMID, None)
        self._zeros = ctypes.create_string_buffer(self._size)
        self.polls = 0

    def lit(self):
        """Whether any pixel of the rectangle is not black now."""
        self._xext.XShmGetImage(self._display, self._root, self._image, self._x, self._y,
                                _ALL_PLANES)
        self.polls += 1
        return self._libc.memcmp(self._info.shmaddr, self._zeros, self._size) != 0

    def wait_lit(self, start, timeout=10.0):
        """Seconds from `start` (time.monotonic()) to the first poll that saw a pixel not black,
        or None; and the mean interval between polls in seconds."""
        first = time.monotonic()
        polls = self.polls
        seen = None
        while time.monotonic() - start < timeout:
            if self.lit():
                seen = time.monotonic() - start
                break
        interval = (time.monotonic() - first) / max(1, self.polls - polls)
        return seen, interval

    def close(self):
        self._xext.XShmDetach(self._display, ctypes.byref(self._info))
        self._x11.XSync(self._display, 0)
        self._libc.shmdt(self._info.shmaddr)
        self._x11.XCloseDisplay(self._display)
