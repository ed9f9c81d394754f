#!/usr/bin/python3
"""Tests of the Windows program's window under wine, with the WebView2 runtime stand-in.

Runs under a display of its own (scripts/windows-check starts one): the window and the task
dialog need one. Every test gets a fresh temporary folder with its own copy of the program and
the stand-in; the stand-in plays the page from a script and logs what the program did, and the
tests read that log. Exit code 0 when every test passed.
"""
import argparse
import hashlib
import json
import os
import sys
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
    ("dev tools on in the test build", lambda f: f["settings"]["AreDevToolsEnabled"]),
]


def test_window_settings(args, root):
    run = TestFolder(root, args.agent, args.standin).run({"instances": [[{"step": "load"}, {"step": "window"}]]})
    check_clean(run)
    check(run, run.returncode == 0, "a window closed by its user ends the program with 0")
    (facts,) = [line for line in run.events("window")]
    failed = [name for name, rule in WINDOW_CASES if not rule(facts)]
    check(run, not failed, f"window settings not as given: {failed}")
    check(run, run.events("controller-focus"), "the keyboard focus goes to the web view")
    (instance,) = run.events("instance")
    data_folder = windows_path(os.path.join(root, "roaming")) + "\\com.quillfen.app"
    check(run, (instance["user_data_folder"] or "").lower() == data_folder.lower(),
          "the web view's data lives in the application's folder of the roaming data")


KEY_CASES = [
    # (what is pressed, virtual key, ctrl, shift, alt, taken from the view)
    ("F5 reloads", 0x74, False, False, False, True),
    ("Ctrl+R reloads", 0x52, True, False, False, True),
    ("Ctrl+Shift+R reloads", 0x52, True, True, False, True),
    ("Alt+Left goes back", 0x25, False, False, True, True),
    ("Alt+Right goes forward", 0x27, False, False, True, True),
    ("the browser's back key", 0xA6, False, False, False, True),
    ("the browser's refresh key", 0xA8, False, False, False, True),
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


def test_navigation_elsewhere_and_new_windows_are_refused(args, root):
    steps = [{"step": "load"},
             {"step": "navigate", "uri": "https://example.com/"},
             {"step": "navigate", "uri": "file:///C:/Windows/win.ini"},
             {"step": "navigate", "uri": ORIGIN + "/user"},
             {"step": "new-window", "uri": "https://example.com/shop"}]
    run = TestFolder(root, args.agent, args.standin).run({"instances": [steps]})
    check_clean(run)
    outcomes = {line["uri"]: line["cancelled"] for line in run.events("navigation")}
    check(run, outcomes == {ORIGIN + "/": False, "https://example.com/": True, "file:///C:/Windows/win.ini": True,
                            ORIGIN + "/user": False}, f"navigations: {outcomes}")
    (window,) = run.events("new-window")
    check(run, window["handled"] and not window["given_a_view"], "a new window is refused")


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
    parser.add_argument("tests", nargs="*", help="names of tests to run (default: all)")
    args = parser.parse_args()
    tests = [value for name, value in globals().items() if name.startswith("test_")]
    return run_tests(tests, args.tests, lambda test, root: test(args, root), "window tests under wine")


if __name__ == "__main__":
    sys.exit(main())
