#!/usr/bin/python3
"""Drags files into another window of the same X display as a user would: a small GTK drag
source, moved by pointer and button events of the XTEST extension.

Usage: drag_source.py X Y PATH... (X, Y: a screen point inside the target window; a PATH with
"://" in it is dragged as that address, as a link from a browser would be). The drag
enters the target, moves in it, leaves it, comes back and drops there. Exit code 0 once the
drag has ended.
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

import x_input  # noqa: E402

SOURCE = (0, 900, 100, 100)  # x, y, width, height: below the centred target window
STEP_MS = 60


def path_of(start, end, steps):
    return [
        (start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        for i in range(1, steps + 1)
    ]


def main():
    target = (int(sys.argv[1]), int(sys.argv[2]))
    uris = [path if "://" in path else GLib.filename_to_uri(path, None) for path in sys.argv[3:]]
    try:
        x_input.display()
    except RuntimeError:
        print("drag_source: no display", file=sys.stderr)
        return 2

    window = Gtk.Window(title="drag source")
    window.move(SOURCE[0], SOURCE[1])
    window.set_default_size(SOURCE[2], SOURCE[3])
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="files"))
    window.add(box)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                        Gdk.DragAction.COPY)
    box.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris))
    outcome = {"ended": False}

    def ended(*_):
        outcome["ended"] = True
        GLib.timeout_add(200, Gtk.main_quit)

    box.connect("drag-end", ended)

    home = (SOURCE[0] + SOURCE[2] // 2, SOURCE[1] + SOURCE[3] // 2)
    inside = (target[0] + 40, target[1] + 30)
    steps = [("move", home), ("press",)]
    steps += [("move", p) for p in path_of(home, (home[0] + 20, home[1] - 20), 4)]
    steps += [("move", p) for p in path_of((home[0] + 20, home[1] - 20), target, 8)]
    steps += [("move", p) for p in path_of(target, inside, 4)]
    steps += [("move", p) for p in path_of(inside, home, 6)]  # out again: a leave
    steps += [("move", p) for p in path_of(home, target, 8)]
    steps += [("move", p) for p in path_of(target, inside, 4)]
    steps += [("wait",), ("release",)]

    def step():
        if not steps:
            return False
        action = steps.pop(0)
        if action[0] == "move":
            x_input.move(*action[1])
        elif action[0] in ("press", "release"):
            x_input.button(1, action[0] == "press")
        return True

    def start():
        GLib.timeout_add(STEP_MS, step)
        return False

    window.show_all()
    GLib.timeout_add(500, start)
    GLib.timeout_add_seconds(30, Gtk.main_quit)
    Gtk.main()
    if not outcome["ended"]:
        print("drag_source: the drag did not end", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
