"""The X display as a user meets it: pointer buttons and keys sent through the XTEST extension
(the window gets them as from real devices, not as the driver's synthesized events), and the
pop-up windows (menus) that are shown on the screen."""
import ctypes
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFree.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]

IS_VIEWABLE = 2
# Keysyms of the keys the tests press.
KEYS = {"Escape": 0xFF1B, "Tab": 0xFF09, "F5": 0xFFC2, "F6": 0xFFC3, "z": 0x7A, "BackSpace": 0xFF08, "Left": 0xFF51, "Right": 0xFF53, "r": 0x72,
        "Control": 0xFFE3, "Shift": 0xFFE1, "Alt": 0xFFE9}

# A window can go between listing it and asking for its attributes: Xlib's default handler of
# that error would end the test.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = ERROR_HANDLER(lambda display, event: 0)
x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]

_display = None


def display():
    global _display
    if _display is None:
        _display = x11.XOpenDisplay(None)
        if not _display:
            raise RuntimeError("no X display")
        x11.XSetErrorHandler(_ignore_errors)
    return _display


def move(x, y):
    xtst.XTestFakeMotionEvent(display(), -1, x, y, 0)
    x11.XFlush(display())


def button(number, pressed):
    xtst.XTestFakeButtonEvent(display(), number, 1 if pressed else 0, 0)
    x11.XFlush(display())


def click(x, y, number=1):
    """Moves the pointer to the screen point (x, y) and presses and releases button `number`
    there (1 main, 2 middle, 3 right, 8 back, 9 forward)."""
    move(x, y)
    time.sleep(0.1)
    button(number, True)
    time.sleep(0.05)
    button(number, False)


def click_holding(x, y, number, *names):
    """A click at (x, y) with the keys named held down (Ctrl or Shift on a link, say)."""
    codes = [x11.XKeysymToKeycode(display(), KEYS[name]) for name in names]
    for code in codes:
        xtst.XTestFakeKeyEvent(display(), code, 1, 0)
    click(x, y, number)
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display(), code, 0, 0)
    x11.XFlush(display())


def press_keys(*names):
    """Presses the keys named (KEYS) together, in order, and lets go of them in reverse: a chord
    such as ("Control", "r")."""
    codes = [x11.XKeysymToKeycode(display(), KEYS[name]) for name in names]
    for code in codes:
        xtst.XTestFakeKeyEvent(display(), code, 1, 0)
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display(), code, 0, 0)
    x11.XFlush(display())


def shown_popups():
    """The boxes (x, y, width, height) of the pop-up windows on the screen: the windows outside
    the window manager's care (menus, tooltips) that are shown and lie on the screen."""
    root = x11.XDefaultRootWindow(display())
    parent, top = ctypes.c_ulong(), ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_uint()
    x11.XQueryTree(display(), root, ctypes.byref(top), ctypes.byref(parent), ctypes.byref(children),
                   ctypes.byref(count))
    found = []
    for i in range(count.value):
        attributes = XWindowAttributes()
        if not x11.XGetWindowAttributes(display(), children[i], ctypes.byref(attributes)):
            continue
        box = (attributes.x, attributes.y, attributes.width, attributes.height)
        # GTK keeps a small window of its own off the screen.
        if attributes.map_state == IS_VIEWABLE and attributes.override_redirect and box[0] + box[2] > 0 and box[1] + box[3] > 0:
            found.append(box)
    if children:
        x11.XFree(children)
    return found
