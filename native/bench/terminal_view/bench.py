"""Pairs of runs of the terminal view's drawing path in the real web engine, one fresh web view
each: the view's way of writing (A) against plain writes of each piece into the widget (B).
Prints the median MB/s of each side and the median, min and max of the per-pair ratios A/B.
With --once SIDE, one run of that side ("view" or "widget") and its MB/s alone, for a benchmark
that pairs it with runs of its own.
Usage: bench.py PAGE_DIR [PAIRS] | bench.py PAGE_DIR --once SIDE"""
import statistics
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

RUN_TIMEOUT_S = 300


def run(page_dir, side):
    """One run in a window of the application's size; returns MB/s."""
    window = Gtk.Window()
    window.set_default_size(1366, 768)
    view = WebKit2.WebView()
    window.add(view)
    window.show_all()
    result = {}

    def on_title(web_view, _param):
        title = web_view.get_title() or ""
        if title.startswith("report "):
            result["report"] = title[len("report "):]
            Gtk.main_quit()

    def on_timeout():
        result["report"] = "failed: no report in time"
        result["timed_out"] = True
        Gtk.main_quit()
        return False

    view.connect("notify::title", on_title)
    timer = GLib.timeout_add_seconds(RUN_TIMEOUT_S, on_timeout)
    view.load_uri(f"file://{page_dir}/index.html?side={side}")
    Gtk.main()
    if not result.get("timed_out"):
        GLib.source_remove(timer)
    window.destroy()
    fields = result["report"].split()
    if fields[0] != "ok":
        sys.exit(f"bench-terminal_view: {side}: {result['report']}")
    seconds, size = float(fields[1]), int(fields[2])
    return size / seconds / 1e6, size


def main():
    page_dir = sys.argv[1]
    if len(sys.argv) > 3 and sys.argv[2] == "--once":
        print(f"{run(page_dir, sys.argv[3])[0]:.3f}")
        return
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    view_rates, widget_rates, ratios = [], [], []
    size = 0
    # One pair first, not counted: it warms the disk cache and the engine's caches.
    for pair in range(-1, pairs):
        view, size = run(page_dir, "view")
        widget, _ = run(page_dir, "widget")
        if pair < 0:
            continue
        view_rates.append(view)
        widget_rates.append(widget)
        ratios.append(view / widget)
    print(
        f"terminal view drawing, {size / 1e6:.1f} MB of numbered lines arriving at 60 MB/s, median of {pairs} "
        f"pairs: the view's writing {statistics.median(view_rates):.1f} MB/s; plain writes of each piece "
        f"{statistics.median(widget_rates):.1f} MB/s; ratio {statistics.median(ratios):.2f} "
        f"(min {min(ratios):.2f}, max {max(ratios):.2f})"
    )
    print("  runs (MB/s): the view's writing " + ", ".join(f"{r:.1f}" for r in view_rates)
          + "; plain writes " + ", ".join(f"{r:.1f}" for r in widget_rates))


main()
