#!/usr/bin/env python3
"""Waits until an X window leaves the screen (is unmapped or destroyed), by its events.

    window_gone.py WINDOW SECONDS

Prints "watching" once the window's structure events are selected, so that the caller may then
do what makes it go: a window that goes for a moment only (hidden, then shown again) is still
seen to go, where polling its state could miss it. Prints "gone" and ends with 0 when it went,
ends with 1 when SECONDS passed first, with 2 when the display cannot be opened.
"""
import ctypes
import ctypes.util
import select
import sys
import time

STRUCTURE_NOTIFY_MASK = 1 << 17
DESTROY_NOTIFY = 17
UNMAP_NOTIFY = 18
IS_VIEWABLE = 2


class WindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
        ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class AnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong)]


class Event(ctypes.Union):
    _fields_ = [("any", AnyEvent), ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def main():
    window = int(sys.argv[1], 0)
    deadline = time.monotonic() + float(sys.argv[2])
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    for name in ("XSelectInput", "XGetWindowAttributes", "XSync", "XPending", "XNextEvent",
                 "XConnectionNumber"):
        getattr(x11, name).argtypes = None
    display = x11.XOpenDisplay(None)
    if not display:
        print("cannot open the display", file=sys.stderr)
        return 2
    display = ctypes.c_void_p(display)
    # A window destroyed meanwhile answers with BadWindow: that too is a window gone.
    errors = []
    handler = ERROR_HANDLER(lambda _display, _error: errors.append(1) or 0)
    x11.XSetErrorHandler(handler)

    def viewable():
        attributes = WindowAttributes()
        errors.clear()
        ok = x11.XGetWindowAttributes(display, ctypes.c_ulong(window), ctypes.byref(attributes))
        return ok != 0 and not errors and attributes.map_state == IS_VIEWABLE

    x11.XSelectInput(display, ctypes.c_ulong(window), ctypes.c_long(STRUCTURE_NOTIFY_MASK))
    x11.XSync(display, 0)
    print("watching", flush=True)
    if errors or not viewable():
        print("gone", flush=True)
        return 0
    fd = x11.XConnectionNumber(display)
    event = Event()
    while True:
        while x11.XPending(display) > 0:
            x11.XNextEvent(display, ctypes.byref(event))
            if event.any.window != window:
                continue
            if event.any.type == DESTROY_NOTIFY:
                print("gone", flush=True)
                return 0
            # An unmap that a window manager's reparenting maps again at once is no going.
            if event.any.type == UNMAP_NOTIFY and not viewable():
                print("gone", flush=True)
                return 0
        left = deadline - time.monotonic()
        if left <= 0:
            return 1
        select.select([fd], [], [], min(left, 0.5))


if __name__ == "__main__":
    sys.exit(main())
