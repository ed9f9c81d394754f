#!/usr/bin/python3
"""Tests of the Windows program's window under wine, with the WebView2 runtime stand-in.

Runs under a display of its own (scripts/windows-check starts one): the window, its dialogs and
the task dialog need one. Every test gets a fresh temporary folder with its own copy of the
program and the stand-in; the stand-in plays the page from a script and logs what the program
did, and the tests read that log. The dialogs are answered with key presses (xdotool), as a user
would answer them. Exit code 0 when every test passed.

Each of these deliberate breaks of the backend (native/src/webview/win32/) was tried once, and
the test named fails with what it says:

  break                                           caught by, saying
  navigations refused only when the user          test_navigation_stays_in_the_page:
    started them                                    a script's location.href to another origin
  a new window refused without handing its        test_navigation_stays_in_the_page:
    address to the browser                          the browser gets the new window
  the bridge's script added without its           test_page_scripts_run_only_in_the_local_origin:
    local-origin guard                              a page of another origin ran page scripts
  no reset of the bridge when a document loads    test_a_new_document_starts_the_bridge_afresh:
                                                    the first document's listener is gone with it
  a call from another origin taken as the         test_calls_are_answered_and_checked:
    local origin's                                  a wait-timeout, with the stand-in's log
  no handler for the view's accelerator keys      test_keys_that_reload_or_navigate_are_taken_from_the_view:
                                                    F5, Ctrl+R, Alt+Left, ... reach the view
  the outgoing queue never woken                  test_worker_events_arrive_complete_and_in_order:
                                                    a wait-timeout, with the stand-in's log
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
from window_support import run_tests  # noqa: E402
from standin_run import ORIGIN, TestFolder, answered, page_call, windows_path

TITLE = "MirevalAgent助手 - Dravelo出品"
CONTENT_TYPES = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png",
                 ".svg": "image/svg+xml"}
NO_RUNTIME = "0x80070002"


def page_files(folder, extra=()):
    """Request path -> the plain file on the disk, for every file of a page folder."""
    files = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            files["/" + os.path.relpath(path, folder).replace(os.sep, "/")] = path
    for pair in extra:
        key, _, path = pair.partition("=")
        files[key] = path
    return files


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def check(run, condition, what):
    assert condition, f"{what}\n{run.describe()}"


def check_clean(run):
    """Nothing the real runtime would refuse or lacks: no call from another thread, no member the
    stand-in does not implement, no handler that failed."""
    check(run, not run.faults(), f"the stand-in saw faults: {run.faults()}")


# --- the window's settings ---

def centred(facts):
    outer, work = facts["outer"], facts["work_area"]
    dx = (outer["left"] + outer["width"] / 2) - (work["left"] + work["width"] / 2)
    dy = (outer["top"] + outer["height"] / 2) - (work["top"] + work["height"] / 2)
    return abs(dx) <= 1 and abs(dy) <= 1


def same_icon(shown, program):
    return shown is not None and program is not None and shown == program


WINDOW_CASES = [
    ("title", lambda f: f["title"] == TITLE),
    ("client area 1366 by 768", lambda f: f["client"] == {"width": 1366, "height": 768}),
    ("minimum client area 800 by 600", lambda f: f["min_client"] == {"width": 800, "height": 600}),
    ("centred in the work area", centred),
    ("big icon is the program's", lambda f: same_icon(f["icon_big"], f["program_icon_big"])),
    ("small icon is the program's", lambda f: same_icon(f["icon_small"], f["program_icon_small"])),
    ("shown and in front", lambda f: f["visible"] and f["foreground"]),
    ("native frame, resizable, maximizable, minimizable",
     lambda f: f["caption"] and f["resizable"] and f["maximizable"] and f["minimizable"] and not f["maximized"]),
    ("per-monitor DPI aware", lambda f: f["dpi_awareness"] == "per-monitor"),
    ("web view fills the client area",
     lambda f: f["controller"]["bounds"] == {"left": 0, "top": 0, "width": 1366, "height": 768}),
    ("script dialogs on (confirm)", lambda f: f["settings"]["AreDefaultScriptDialogsEnabled"]),
    ("zoom hotkeys off", lambda f: not f["settings"]["IsZoomControlEnabled"]),
    ("the view's own context menu off (Back, Reload)", lambda f: not f["settings"]["AreDefaultContextMenusEnabled"]),
    ("swipe navigation off", lambda f: not f["settings"]["IsSwipeNavigationEnabled"]),
    ("dev tools on in the test build", lambda f: f["settings"]["AreDevToolsEnabled"]),
]


def test_window_settings(args, root):
    folder = TestFolder(root, args.agent, args.standin)
    run = folder.run({"instances": [[{"step": "load"}, {"step": "window"}]]})
    check_clean(run)
    check(run, run.returncode == 0, "a window closed by its user ends the program with 0")
    (facts,) = [line for line in run.events("window")]
    failed = [name for name, rule in WINDOW_CASES if not rule(facts)]
    check(run, not failed, f"window settings not as given: {failed}")
    check(run, run.events("controller-focus"), "the keyboard focus goes to the web view")
    check(run, data_folder(run) == windows_path(folder.folder_of("local")).lower() + "\\com.quillfen.app",
          "the web view's data lives in the application's folder of the local application data")


def data_folder(run):
    (instance,) = run.events("instance")
    return (instance["user_data_folder"] or "").lower()


def test_an_earlier_data_folder_moves_from_the_roaming_data(args, root):
    folder = TestFolder(root, args.agent, args.standin)
    earlier = os.path.join(folder.folder_of("roaming"), "com.quillfen.app")
    os.makedirs(os.path.join(earlier, "EBWebView", "Default", "Local Storage"))
    marker = os.path.join("EBWebView", "Default", "Local Storage", "leveldb.log")
    with open(os.path.join(earlier, marker), "w") as file:
        file.write("the page's state")
    run = folder.run({"instances": [[{"step": "load"}]]})
    check_clean(run)
    moved = os.path.join(folder.folder_of("local"), "com.quillfen.app")
    check(run, data_folder(run) == windows_path(moved).lower(), "the view uses the folder in the local data")
    check(run, os.path.isfile(os.path.join(moved, marker)) and not os.path.exists(earlier),
          "the earlier folder moved over whole")


# --- the window on screens of every scale: 100 %, 150 % and 175 % of a 1920 by 1080 screen ---

def wine_reg(*args):
    subprocess.run(["wine", "reg", *args], check=True, capture_output=True)


def set_screen_dpi(dpi):
    """wine's scale for the programs started from now on, as Windows' display setting."""
    wine_reg("add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")


def expected_side(logical, least_logical, frame, scale, area):
    """The outer length of one side: as set where it fits the work area, else the work area's,
    but never below the minimum."""
    wanted = round(logical * scale) + frame
    if wanted <= area:
        return wanted
    return max(area, round(least_logical * scale) + frame)


def test_the_window_fits_the_screen_at_every_scale(args, root):
    try:
        for dpi in (96, 144, 168):
            set_screen_dpi(dpi)
            case_root = os.path.join(root, str(dpi))
            run = TestFolder(case_root, args.agent, args.standin).run(
                {"instances": [[{"step": "load"}, {"step": "window"}]]})
            check_clean(run)
            (facts,) = run.events("window")
            outer, work, client = facts["outer"], facts["work_area"], facts["client"]
            scale = dpi / 96
            frame_w, frame_h = outer["width"] - client["width"], outer["height"] - client["height"]
            width = expected_side(1366, 800, frame_w, scale, work["width"])
            height = expected_side(768, 600, frame_h, scale, work["height"])
            check(run, facts["dpi"] == dpi, f"{dpi}: the window's scale")
            check(run, (outer["width"], outer["height"]) == (width, height),
                  f"{dpi}: outer size {outer} against {width} by {height} in {work}")
            left = work["left"] + max(0, (work["width"] - width) // 2)
            top = work["top"] + max(0, (work["height"] - height) // 2)
            check(run, abs(outer["left"] - left) <= 1 and abs(outer["top"] - top) <= 1,
                  f"{dpi}: centred in the work area and never above or left of it: {outer} in {work}")
    finally:
        set_screen_dpi(96)


def test_the_icons_are_drawn_again_for_a_new_scale(args, root):
    # A move to a monitor at 200 %: the title bar's and task bar's icons at that scale's sizes.
    run = TestFolder(root, args.agent, args.standin).run(
        {"instances": [[{"step": "load"}, {"step": "window"}, {"step": "dpi-changed", "dpi": 192}, {"step": "window"}]]})
    check_clean(run)
    before, after = run.events("window")
    sizes = lambda facts: (facts["icon_big"]["width"], facts["icon_small"]["width"])
    check(run, sizes(after) == tuple(2 * side for side in sizes(before)),
          f"icons {sizes(before)} at 96 DPI, then {sizes(after)} at 192 DPI")


KEY_CASES = [
    # (what is pressed, virtual key, ctrl, shift, alt, taken from the view)
    ("F5 reloads", 0x74, False, False, False, True),
    ("Ctrl+R reloads", 0x52, True, False, False, True),
    ("Ctrl+Shift+R reloads", 0x52, True, True, False, True),
    ("Alt+Left goes back", 0x25, False, False, True, True),
    ("Alt+Right goes forward", 0x27, False, False, True, True),
    ("the browser's back key", 0xA6, False, False, False, True),
    ("the browser's refresh key", 0xA8, False, False, False, True),
    ("Ctrl+P opens the view's print dialog", 0x50, True, False, False, True),
    ("Ctrl+F opens the view's find bar", 0x46, True, False, False, True),
    ("Ctrl+C copies in the page", 0x43, True, False, False, False),
    ("Ctrl+V pastes in the page", 0x56, True, False, False, False),
    ("R types in the page", 0x52, False, False, False, False),
    ("Left moves in the page", 0x25, False, False, False, False),
]


def test_keys_that_reload_or_navigate_are_taken_from_the_view(args, root):
    steps = [{"step": "load"}] + [{"step": "key", "key": key, "ctrl": ctrl, "shift": shift, "alt": alt}
                                  for _, key, ctrl, shift, alt, _ in KEY_CASES]
    run = TestFolder(root, args.agent, args.standin).run({"instances": [steps]})
    check_clean(run)
    handled = [line["handled"] for line in run.events("key")]
    wrong = [name for (name, *_, taken), got in zip(KEY_CASES, handled) if got != taken]
    check(run, len(handled) == len(KEY_CASES) and not wrong, f"keys: {wrong}")


# --- the page files ---

def fallback_cases(files):
    """(request path, the page file that answers it) for the fallback rule."""
    script = next(key for key in files if key.endswith(".js"))
    return [
        ("/", "/index.html"),
        ("/index", "/index.html"),
        ("/user", "/index.html"),
        ("/sub2api/keys", "/index.html"),
        ("/no/such/file.png", "/index.html"),
        (script + "/", script),
        (script + "?v=1", script),
        ("/app%2Dicon.png", "/app-icon.png"),
    ]


def check_page_files(args, root, program, files):
    cases = [(key, key) for key in sorted(files)] + fallback_cases(files)
    steps = [{"step": "load"}] + [{"step": "request", "path": path} for path, _ in cases]
    run = TestFolder(root, program, args.standin).run({"instances": [steps]})
    check_clean(run)
    served = {urllib.parse.urlsplit(line["uri"])._replace(scheme="", netloc="").geturl() or "/": line
              for line in run.events("served")}
    wrong = []
    for path, answer in cases:
        line = served.get(path)
        expected_type = CONTENT_TYPES[os.path.splitext(answer)[1]]
        if (line is None or line["status"] != 200 or line.get("sha256") != digest(files[answer])
                or line["headers"].get("Content-Type") != expected_type):
            wrong.append((path, answer, line))
    check(run, not wrong, f"page requests answered wrongly: {wrong}")


def test_page_files_of_the_program(args, root):
    check_page_files(args, root, args.agent, page_files(args.page))


def test_page_files_of_the_test_program(args, root):
    check_page_files(args, root, args.e2e_agent, page_files(args.e2e_page, args.e2e_page_extra))


NAVIGATION_CASES = [
    # (what, address, started by the user, kind, refused)
    ("a link of the page's own", ORIGIN + "/user", True, "new-document", True),
    ("the page's script opening its own page", ORIGIN + "/user", False, "new-document", False),
    ("a reload from the view's menu", ORIGIN + "/", True, "reload", True),
    ("back with the mouse's button or a swipe", ORIGIN + "/", True, "back-or-forward", True),
    ("a link to another origin", "https://example.com/", True, "new-document", True),
    ("a script's location.href to another origin", "https://example.com/", False, "new-document", True),
    ("a dropped link", "https://example.com/dropped", True, "new-document", True),
    ("a dropped file", "file:///C:/Windows/win.ini", True, "new-document", True),
]


def run_navigation_cases(args, root, reports_kind):
    """Plays the start page (which the runtime reports as the user's) and NAVIGATION_CASES, and
    checks what was refused."""
    steps = [{"step": "load"}]
    steps += [{"step": "navigate", "uri": uri, "user": user, "kind": kind} for _, uri, user, kind, _ in NAVIGATION_CASES]
    # A middle click, or a link with a target, asks for a new window.
    steps += [{"step": "new-window", "uri": "https://example.com/shop?from=account"}]
    folder = TestFolder(root, args.agent, args.standin)
    run = folder.run({"instances": [steps], "navigation_kind": reports_kind})
    check_clean(run)
    start, *outcomes = [line["cancelled"] for line in run.events("navigation")]
    check(run, not start, "the start page loads")
    wrong = [name for (name, *_, refused), cancelled in zip(NAVIGATION_CASES, outcomes) if cancelled != refused]
    check(run, len(outcomes) == len(NAVIGATION_CASES) and not wrong, f"navigations: {wrong}")
    return run, folder


def test_navigation_stays_in_the_page(args, root):
    run, folder = run_navigation_cases(args, root, reports_kind=True)
    (window,) = run.events("new-window")
    check(run, window["handled"] and not window["given_a_view"], "no second window")
    check(run, folder.opened_urls() == ["https://example.com/shop?from=account"], "the browser gets the new window")


def test_a_runtime_that_cannot_tell_the_kind_refuses_the_same(args, root):
    # Before the runtime reported a navigation's kind, only the user flag tells them apart.
    run_navigation_cases(args, root, reports_kind=False)


def test_a_new_document_starts_the_bridge_afresh(args, root):
    steps = [{"step": "load"},
             {"step": "post", "message": listen_call(1, "e2e-mark", 11)}, answered(1),
             {"step": "navigate", "uri": ORIGIN + "/user", "user": False},
             {"step": "post", "message": listen_call(2, "e2e-mark", 12)}, answered(2),
             {"step": "post", "message": page_call(3, "e2e_mark", {"n": 5})}, answered(3)]
    run = TestFolder(root, args.e2e_agent, args.standin).run({"instances": [steps]})
    check_clean(run)
    check(run, [line["cancelled"] for line in run.events("navigation")] == [False, False], "both documents load")
    check(run, run.deliveries(11) == [], "the first document's listener is gone with it")
    check(run, [value["payload"] for value in run.deliveries(12)] == [5], "the new document's listener gets the event")


# Runs each page script in an empty context whose window is at `origin`, and answers, per script,
# what it touched besides window.location (or the error it ran into).
SCRIPT_PROBE = r"""
const vm = require("vm");
const [origin, ...scripts] = JSON.parse(require("fs").readFileSync(0, "utf8"));
const location = { origin, href: origin + "/" };
const report = scripts.map((script) => {
  const touched = [];
  const window = new Proxy({}, {
    get: (_, key) => { if (key === "location") return location; touched.push(String(key)); return undefined; },
    set: (_, key) => { touched.push("set " + String(key)); return true; },
  });
  try { vm.runInNewContext(script, { window }); } catch (error) { touched.push("error: " + error.message); }
  return touched;
});
process.stdout.write(JSON.stringify(report));
"""


def scripts_touch(scripts, origin):
    node = shutil.which("node")
    assert node, "node is not on PATH"
    done = subprocess.run([node, "-e", SCRIPT_PROBE], input=json.dumps([origin, *scripts]), capture_output=True,
                          text=True, check=True)
    return json.loads(done.stdout)


def test_page_scripts_run_only_in_the_local_origin(args, root):
    run = TestFolder(root, args.agent, args.standin).run({"instances": [[{"step": "load"}]]})
    check_clean(run)
    scripts = [line["text"] for line in run.events("document-script")]
    check(run, scripts, "the page's scripts")
    elsewhere = scripts_touch(scripts, "https://example.com")
    check(run, all(touched == [] for touched in elsewhere), f"a page of another origin ran page scripts: {elsewhere}")
    # The probe sees what a script does: at the local origin each one does something.
    at_home = scripts_touch(scripts, ORIGIN)
    check(run, all(touched for touched in at_home), f"the scripts at the local origin: {at_home}")


# --- the bridge ---

def test_calls_are_answered_and_checked(args, root):
    cases = [
        # (call id, page origin, command, payload, the reply)
        (1, ORIGIN + "/", "get_platform", {}, {"ok": True, "value": "windows"}),
        (2, ORIGIN + "/", "plugin:window|set_title", {"value": "x"},
         {"ok": False, "error": "Command plugin:window|set_title not allowed by ACL"}),
        (3, "https://example.com/", "get_platform", {}, {"ok": False, "error": "Command get_platform not allowed by ACL"}),
        (4, "http://mireval.localhost.example.com/", "plugin:dialog|open", {"options": {"directory": True}},
         {"ok": False, "error": "Command plugin:dialog|open not allowed by ACL"}),
        (5, ORIGIN + "/", "plugin:app|version", {}, {"ok": True, "value": "0.4.0"}),
    ]
    steps = [{"step": "load"}]
    for call_id, source, cmd, payload, _ in cases:
        steps += [{"step": "post", "source": source, "message": page_call(call_id, cmd, payload)}, answered(call_id)]
    run = TestFolder(root, args.agent, args.standin).run({"instances": [steps]})
    check_clean(run)
    answers = run.answers()
    wrong = [(call_id, cmd, answers.get(call_id), reply) for call_id, _, cmd, _, reply in cases
             if answers.get(call_id) != reply]
    check(run, not wrong, f"replies: {wrong}")


def listen_call(call_id, event, handler, target=None):
    return page_call(call_id, "plugin:event|listen",
                     {"event": event, "target": target or {"kind": "Any"}, "handler": handler})


def test_worker_events_arrive_complete_and_in_order(args, root):
    count = 10000
    steps = [{"step": "load"},
             {"step": "post", "message": listen_call(1, "e2e-tick", 7)}, answered(1),
             {"step": "post", "message": page_call(2, "e2e_emit", {"count": count})}, answered(2),
             {"step": "wait", "contains": f'"n":{count - 1}}}'}]
    run = TestFolder(root, args.e2e_agent, args.standin).run({"instances": [steps]})
    check_clean(run)
    numbers = [value["payload"]["n"] for value in run.deliveries(7)]
    events = {value["event"] for value in run.deliveries(7)}
    check(run, events == {"e2e-tick"}, f"events: {events}")
    check(run, numbers == list(range(count)),
          f"{len(numbers)} events, first out of order at "
          f"{next((i for i, n in enumerate(numbers) if n != i), len(numbers))}")


def test_an_event_emitted_before_an_answer_reaches_the_page_first(args, root):
    steps = [{"step": "load"},
             {"step": "post", "message": listen_call(1, "e2e-mark", 11)}, answered(1),
             {"step": "post", "message": page_call(2, "e2e_mark", {"n": 5})}, answered(2)]
    run = TestFolder(root, args.e2e_agent, args.standin).run({"instances": [steps]})
    check_clean(run)
    sent = run.sent()
    event_at = next((i for i, text in enumerate(sent) if '"event":"e2e-mark"' in text), None)
    answer_at = next((i for i, text in enumerate(sent) if "answer(2," in text), None)
    check(run, run.deliveries(11) and run.deliveries(11)[0]["payload"] == 5, "the event arrives")
    # Answers and event batches go out as scripts of their own, in the queue's order.
    check(run, event_at is not None and answer_at is not None and event_at < answer_at,
          "the event goes out before the answer")


def test_a_dropped_file_reaches_the_page_with_its_path(args, root):
    paths = ["C:\\项目\\说明 1.txt", "D:\\work\\a\"b.log"]
    drop = json.dumps({"drag": "drop", "position": {"x": 40, "y": 30}})
    steps = [{"step": "load"},
             {"step": "post", "message": listen_call(1, "mireval://drag-drop", 9, {"kind": "Window", "label": "main"})},
             answered(1),
             {"step": "post", "message": drop, "files": paths},
             {"step": "wait", "contains": "mireval://drag-drop\",\"id\""}]
    run = TestFolder(root, args.e2e_agent, args.standin).run({"instances": [steps]})
    check_clean(run)
    (delivered,) = run.deliveries(9)
    check(run, delivered["payload"] == {"paths": paths, "position": {"x": 40, "y": 30}}, f"drop: {delivered}")


def test_restart_starts_a_new_instance(args, root):
    first = [{"step": "load"}, {"step": "post", "message": page_call(1, "plugin:process|restart")}, {"step": "stay"}]
    second = [{"step": "load"}, {"step": "post", "message": page_call(1, "get_platform")}, answered(1)]
    run = TestFolder(root, args.agent, args.standin).run({"instances": [first, second]}, instances=2)
    check_clean(run)
    instances = run.events("instance")
    check(run, [line["instance"] for line in instances] == [1, 2], "two instances")
    check(run, instances[0]["process"] != instances[1]["process"], "the second is a process of its own")
    ended = [line["process"] for line in run.events("process-exit")]
    check(run, ended == [instances[0]["process"], instances[1]["process"]], "the first ends before the second")
    check(run, run.answers().get(1) == {"ok": True, "value": "windows"}, "the new instance answers")


# --- the desktop services: dialogs, the clipboard, the end, the announcement of variables ---

def find_window(name, seconds=60):
    """The X window whose title matches `name` (a regular expression), once it is shown."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", name], capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    raise AssertionError(f"no window {name!r} appeared")


def press(name, *keys, typed=None):
    """Answers the window `name` as a user would: its text typed first, then each key, a moment
    apart (a dialog takes a key only once it has drawn itself)."""
    window = find_window(name)
    time.sleep(1.5)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    if typed:
        subprocess.run(["xdotool", "type", "--delay", "40", typed], check=True)
        time.sleep(0.5)
    for key in keys:
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
        time.sleep(1.5)


def same_path(a, b):
    return isinstance(a, str) and a.rstrip("\\").lower() == b.rstrip("\\").lower()


def test_folder_and_save_dialogs_are_answered_by_the_user(args, root):
    start = os.path.join(root, "选择 [A]")
    os.makedirs(os.path.join(start, "chosen"))
    cases = [
        # (dialog, options, how it is answered, the answer)
        ("open", {"directory": True, "title": "mireval-folder"}, ("mireval-folder", ("Return", "Return"), "chosen"),
         windows_path(os.path.join(start, "chosen"))),
        ("save", {"title": "mireval-save", "defaultPath": windows_path(os.path.join(start, "记录.txt"))},
         ("mireval-save", ("Return",), None), windows_path(os.path.join(start, "记录.txt"))),
    ]
    for number, (command, options, (title, keys, typed), expected) in enumerate(cases, 1):
        options.setdefault("defaultPath", windows_path(start))
        steps = [{"step": "load"},
                 {"step": "post", "message": page_call(1, f"plugin:dialog|{command}", {"options": options})},
                 dict(answered(1), timeout_ms=120000)]
        run = TestFolder(os.path.join(root, str(number)), args.agent, args.standin).run(
            {"instances": [steps]}, during=lambda: press(title, *keys, typed=typed))
        check_clean(run)
        answer = run.answers().get(1, {})
        check(run, answer.get("ok") and same_path(answer.get("value"), expected), f"{command}: {answer}")


def test_a_message_box_answers_once_it_is_closed(args, root):
    message = {"title": "提示 mireval-box", "message": "登录失败 sign-in failed"}
    steps = [{"step": "load"}, {"step": "post", "message": page_call(1, "plugin:dialog|message", message)},
             {"step": "post", "message": page_call(2, "get_platform")}, answered(2),
             dict(answered(1), timeout_ms=120000)]
    pressed = []
    run = TestFolder(root, args.agent, args.standin).run(
        {"instances": [steps]}, during=lambda: pressed.append(press("mireval-box", "Return")))
    check_clean(run)
    answers = run.answers()
    check(run, pressed and answers.get(1) == {"ok": True, "value": None}, f"the message box: {answers}")
    # The page goes on while the box is open.
    sent = run.sent()
    check(run, next(i for i, t in enumerate(sent) if "answer(2," in t) < next(i for i, t in enumerate(sent) if "answer(1," in t),
          "a call made while the box is open is answered first")


def start_helper(args, name, *arguments):
    return subprocess.Popen(["wine", os.path.join(args.test_programs, name), *arguments],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_for_file(path, seconds=60):
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        assert time.monotonic() < deadline, f"{path} did not appear"
        time.sleep(0.1)


def clipboard_calls(text):
    return [{"step": "load"},
            {"step": "post", "message": page_call(1, "plugin:clipboard-manager|write_text", {"text": text})}, answered(1),
            {"step": "post", "message": page_call(2, "plugin:clipboard-manager|read_text")}, answered(2)]


def test_the_clipboard_takes_text_and_says_when_it_cannot(args, root):
    text = "复制的 text\r\nline 2"
    ready, release = os.path.join(root, "held"), os.path.join(root, "release")
    holder = start_helper(args, "clipboard-holder.exe", windows_path(ready), windows_path(release))
    try:
        wait_for_file(ready)
        busy = TestFolder(os.path.join(root, "busy"), args.agent, args.standin).run({"instances": [clipboard_calls(text)]})
    finally:
        open(release, "w").close()
        holder.wait(60)
    check_clean(busy)
    refused = busy.answers().get(1, {})
    check(busy, refused.get("ok") is False and refused.get("error", "").startswith("cannot open the clipboard: "),
          f"a clipboard held by another program: {refused}")
    free = TestFolder(os.path.join(root, "free"), args.agent, args.standin).run({"instances": [clipboard_calls(text)]})
    check_clean(free)
    check(free, free.answers() == {1: {"ok": True, "value": None}, 2: {"ok": True, "value": text}},
          f"write and read back: {free.answers()}")


def test_exit_ends_the_program_with_the_pages_code(args, root):
    steps = [{"step": "load"}, {"step": "post", "message": page_call(1, "plugin:process|exit", {"code": 3})},
             {"step": "stay"}]
    run = TestFolder(root, args.agent, args.standin).run({"instances": [steps]})
    check(run, run.returncode == 3, "exit code 3")
    check_clean(run)


def test_changed_user_variables_are_announced(args, root):
    ready, log = os.path.join(root, "listening"), os.path.join(root, "announced.txt")
    listener = start_helper(args, "setting-listener.exe", windows_path(ready), windows_path(log))
    try:
        wait_for_file(ready)
        steps = [{"step": "load"},
                 {"step": "post", "message": page_call(1, "apply_agent_config",
                                                       {"agent": "claude", "apiKey": "sk-test", "model": "m"})},
                 dict(answered(1), timeout_ms=120000)]
        run = TestFolder(root, args.agent, args.standin).run({"instances": [steps]})
    finally:
        listener.kill()
        listener.wait(60)
    check_clean(run)
    check(run, run.answers().get(1) == {"ok": True, "value": None}, f"the configuration: {run.answers()}")
    announced = open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []
    # One announcement per variable written, each of the environment; a program that does not
    # take its messages held none of them up.
    check(run, announced and set(announced) == {"Environment"}, f"announced: {announced}")


# --- start-up failures ---

def test_no_runtime_shows_the_dialog_and_exits_101(args, root):
    cases = [("the loader answers no runtime", True), ("no loader beside the program", False)]
    for name, with_standin in cases:
        case_root = os.path.join(root, "with-loader" if with_standin else "without-loader")
        os.makedirs(case_root)
        run = TestFolder(case_root, args.agent, args.standin, with_standin).run(
            {"runtime": "absent"}, instances=1 if with_standin else 0)
        check(run, run.returncode == 101, f"{name}: exit 101")
        lines = run.stderr.splitlines()
        dialog = {line.split(": ", 1)[0]: line.split(": ", 1)[1] for line in lines if line.startswith("task dialog ")}
        check(run, set(dialog) == {"task dialog title", "task dialog text", "task dialog link", "task dialog note"},
              f"{name}: the dialog's texts: {dialog}")
        check(run, all(dialog.values()), f"{name}: no empty text in the dialog")
        check(run, dialog["task dialog link"].startswith("https://"), f"{name}: the download link")
        check(run, "WebView2" in dialog["task dialog text"], f"{name}: the text names the runtime")
        check(run, any(line.startswith("Failed to setup app: ") for line in lines), f"{name}: the reason")
        check(run, not run.events("create-controller"), f"{name}: no window")
        if with_standin:
            check(run, [line["hresult"] for line in run.events("environment-answer")] == [NO_RUNTIME],
                  "the loader was asked once")


def test_environment_failures_exit_101(args, root):
    cases = [("the environment fails", {"environment": "0x80004005"}),
             ("the controller fails", {"controller": "0x80004005"})]
    for name, script in cases:
        case_root = os.path.join(root, name.replace(" ", "-"))
        os.makedirs(case_root)
        run = TestFolder(case_root, args.agent, args.standin).run(script)
        check(run, run.returncode == 101, f"{name}: exit 101")
        check(run, "Failed to setup app: " in run.stderr, f"{name}: the reason on stderr")
        check(run, "task dialog" not in run.stderr, f"{name}: no runtime dialog")
        check(run, not run.events("navigate"), f"{name}: no page")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--agent", required=True, help="mireval-agent.exe")
    parser.add_argument("--e2e-agent", required=True, help="the program with the bridge test page")
    parser.add_argument("--standin", required=True, help="the runtime stand-in (WebView2Loader.dll)")
    parser.add_argument("--page", required=True, help="the folder of the program's page files")
    parser.add_argument("--e2e-page", required=True, help="the folder of the test page's files")
    parser.add_argument("--e2e-page-extra", action="append", default=[],
                        help="a further file of the test page, as /KEY=FILE")
    parser.add_argument("--test-programs", required=True, help="the folder of the Windows test programs")
    parser.add_argument("tests", nargs="*", help="names of tests to run (default: all)")
    args = parser.parse_args()
    tests = [value for name, value in globals().items() if name.startswith("test_")]
    return run_tests(tests, args.tests, lambda test, root: test(args, root), "window tests under wine")


if __name__ == "__main__":
    sys.exit(main())
