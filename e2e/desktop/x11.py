"""Just enough X11 for the desktop tests, through libX11 and XTest with ctypes:
find top-level windows by title, read their size hints, ask one to close the
way a window manager's close button does (WM_DELETE_WINDOW), and press keys
or click as a person would."""

import contextlib
import ctypes
import functools
import shutil
import subprocess
import time

_Display = ctypes.c_void_p
_Window = ctypes.c_ulong


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _SizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long), ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("min_width", ctypes.c_int), ("min_height", ctypes.c_int),
                ("rest", ctypes.c_int * 16)]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


@functools.cache
def _xlib():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    signatures = {
        "XOpenDisplay": (_Display, [ctypes.c_char_p]),
        "XCloseDisplay": (ctypes.c_int, [_Display]),
        "XDefaultRootWindow": (_Window, [_Display]),
        "XQueryTree": (ctypes.c_int, [_Display, _Window, ctypes.POINTER(_Window), ctypes.POINTER(_Window),
                                      ctypes.POINTER(ctypes.POINTER(_Window)), ctypes.POINTER(ctypes.c_uint)]),
        "XFetchName": (ctypes.c_int, [_Display, _Window, ctypes.POINTER(ctypes.c_char_p)]),
        "XGetWindowAttributes": (ctypes.c_int, [_Display, _Window, ctypes.POINTER(_Attributes)]),
        "XGetWMNormalHints": (ctypes.c_int, [_Display, _Window, ctypes.POINTER(_SizeHints),
                                             ctypes.POINTER(ctypes.c_long)]),
        "XDisplayWidth": (ctypes.c_int, [_Display, ctypes.c_int]),
        "XDisplayHeight": (ctypes.c_int, [_Display, ctypes.c_int]),
        "XInternAtom": (ctypes.c_ulong, [_Display, ctypes.c_char_p, ctypes.c_int]),
        "XSendEvent": (ctypes.c_int, [_Display, _Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]),
        "XStringToKeysym": (ctypes.c_ulong, [ctypes.c_char_p]),
        "XKeysymToKeycode": (ctypes.c_ubyte, [_Display, ctypes.c_ulong]),
        "XFree": (ctypes.c_int, [ctypes.c_void_p]),
        "XFlush": (ctypes.c_int, [_Display]),
        "XSync": (ctypes.c_int, [_Display, ctypes.c_int]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(x11, name)
        function.restype, function.argtypes = result, arguments
    # A window can close between being listed and being asked about (a file
    # dialog that has just been answered); Xlib's own handler would end the
    # process on that BadWindow, where the caller only needs the call to fail.
    x11.XSetErrorHandler.restype = ctypes.c_void_p
    x11.XSetErrorHandler.argtypes = [_ErrorHandler]
    x11.XSetErrorHandler(_ignore_errors)
    return x11


_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, _Display, ctypes.c_void_p)
# Kept at module level so that the callback outlives every call into Xlib.
_ignore_errors = _ErrorHandler(lambda display, event: 0)


@functools.cache
def _xtest():
    xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
    xtst.XTestFakeMotionEvent.argtypes = [_Display, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [_Display, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [_Display, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return xtst


@contextlib.contextmanager
def _display(required=True):
    """An open display, or None when there is none and `required` is false."""
    x11 = _xlib()
    display = x11.XOpenDisplay(None)
    if not display:
        if required:
            raise RuntimeError("cannot open the X display")
        yield None
        return
    try:
        yield display
    finally:
        x11.XCloseDisplay(display)


def _top_level(display):
    """(window, attributes, title) of every top-level window."""
    x11 = _xlib()
    root, parent = _Window(), _Window()
    children = ctypes.POINTER(_Window)()
    count = ctypes.c_uint()
    x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                   ctypes.byref(children), ctypes.byref(count))
    found = []
    for i in range(count.value):
        attributes = _Attributes()
        if not x11.XGetWindowAttributes(display, children[i], ctypes.byref(attributes)):
            continue
        name = ctypes.c_char_p()
        title = ""
        if x11.XFetchName(display, children[i], ctypes.byref(name)) and name.value:
            title = name.value.decode(errors="replace")
            x11.XFree(name)
        found.append((children[i], attributes, title))
    if children:
        x11.XFree(children)
    return found


def find_window(title):
    """(id, width, height, x, y) of the largest top-level window with this title, or None."""
    with _display(required=False) as display:
        if not display:
            return None
        best = None
        for window, a, name in _top_level(display):
            if name == title and (best is None or a.width * a.height > best[1] * best[2]):
                best = (window, a.width, a.height, a.x, a.y)
        return best


def shown_windows():
    """(title, x, y, width, height) of every top-level window on screen."""
    with _display(required=False) as display:
        if not display:
            return []
        # IsViewable, and wide enough to skip GTK's helper windows.
        return [(title, a.x, a.y, a.width, a.height) for _, a, title in _top_level(display)
                if a.map_state == 2 and a.width >= 50]


def screen_size():
    x11 = _xlib()
    with _display() as display:
        return x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)


def minimum_size(window):
    """The (width, height) minimum the window asks the window manager for, or None."""
    with _display() as display:
        hints = _SizeHints()
        supplied = ctypes.c_long()
        if not _xlib().XGetWMNormalHints(display, window, ctypes.byref(hints), ctypes.byref(supplied)):
            return None
        if not hints.flags & (1 << 4):  # PMinSize
            return None
        return hints.min_width, hints.min_height


def window_property(window, name):
    """xprop's view of one property ("" when xprop is not installed)."""
    if not shutil.which("xprop"):
        return ""
    return subprocess.run(["xprop", "-id", hex(window), name], capture_output=True, text=True).stdout


def request_close(window):
    x11 = _xlib()
    with _display() as display:
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)


def keys(point, presses):
    """Moves the pointer to `point` (focus follows it without a window manager)
    and presses each key through XTest; "ctrl+a" holds Control for the key,
    "alt+r" holds Alt. Shift is never pressed: lower case, digits, "-", "."."""
    x11, xtst = _xlib(), _xtest()
    with _display() as display:
        xtst.XTestFakeMotionEvent(display, -1, int(point[0]), int(point[1]), 0)
        x11.XSync(display, 0)
        names = {"-": b"minus", ".": b"period", " ": b"space"}
        modifiers = {"ctrl+": b"Control_L", "alt+": b"Alt_L"}
        for key in presses:
            held = []
            for prefix, modifier in modifiers.items():
                if key.startswith(prefix) and len(key) > len(prefix):
                    held.append(x11.XKeysymToKeycode(display, x11.XStringToKeysym(modifier)))
                    key = key[len(prefix):]
            code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(names.get(key, key.encode())))
            if not code:
                raise RuntimeError(f"no key for {key!r}")
            for modifier in held:
                xtst.XTestFakeKeyEvent(display, modifier, 1, 0)
            xtst.XTestFakeKeyEvent(display, code, 1, 0)
            xtst.XTestFakeKeyEvent(display, code, 0, 0)
            for modifier in held:
                xtst.XTestFakeKeyEvent(display, modifier, 0, 0)
            x11.XSync(display, 0)
            time.sleep(0.01)


def click(point):
    """A left click at `point` through XTest."""
    x11, xtst = _xlib(), _xtest()
    with _display() as display:
        xtst.XTestFakeMotionEvent(display, -1, int(point[0]), int(point[1]), 0)
        x11.XSync(display, 0)
        time.sleep(0.05)  # the pointer's enter event first, or GTK may drop the press
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        x11.XSync(display, 0)
