"""Runs the Windows program under wine with the runtime stand-in in its folder and reads back
what the stand-in logged.

Each run copies the program and the stand-in (WebView2Loader.dll) into a test folder of its
own, writes the page script, points the program's profile and roaming folders into the run's
temporary folder, and waits for the program to end. A restarted program writes to the same
log, so a run may also wait for a later instance's end.
"""
import json
import os
import shutil
import subprocess
import threading
import time

LOADER = "WebView2Loader.dll"
ORIGIN = "http://mireval.localhost"
# Only a guard against a hang: a run that takes longer fails with what it logged so far.
RUN_GUARD_SECONDS = 240

def windows_path(path):
    """The path as a Windows program under wine sees it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")

class Run:
    def __init__(self, returncode, stderr, log_path):
        self.returncode = returncode
        self.stderr = stderr
        self.log_path = log_path

    def lines(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as file:
            return [json.loads(line) for line in file if line.strip()]

    def events(self, name):
        return [line for line in self.lines() if line["event"] == name]

    def sent(self):
        """What the backend sent towards the page, in order: scripts run and messages posted."""
        out = []
        for line in self.lines():
            if line["event"] == "script":
                out.append(line["text"])
            elif line["event"] == "posted":
                out.append(line.get("string", line.get("json")))
        return out

    def calls_into_page(self, member):
        """The arguments of every `window.__MIREVAL_INTERNALS__.<member>(...)` the backend ran,
        each decoded as the JSON values it passes."""
        prefix = f"window.__MIREVAL_INTERNALS__.{member}("
        decoder = json.JSONDecoder()
        found = []
        for text in self.sent():
            at = text.find(prefix)
            while at != -1:
                rest = text[at + len(prefix):]
                values = []
                while True:
                    rest = rest.lstrip()
                    value, end = decoder.raw_decode(rest)
                    values.append(value)
                    rest = rest[end:].lstrip()
                    if rest.startswith(","):
                        rest = rest[1:]
                        continue
                    break
                found.append(values)
                at = text.find(prefix, at + len(prefix))
        return found

    def answers(self):
        """Call id -> the reply object the page's `answer` received."""
        return {values[0]: values[1] for values in self.calls_into_page("answer")}

    def deliveries(self, callback):
        """The values delivered to one page callback, in order."""
        out = []
        for (batch,) in self.calls_into_page("deliver"):
            out.extend(value for target, value in batch if target == callback)
        return out

    def faults(self):
        """What the stand-in saw the backend do that the runtime would not have done."""
        return [line for line in self.lines() if line["event"] in ("unimplemented", "wrong-thread", "failure",
                                                                     "handler-failed", "script-error",
                                                                     "wait-timeout")]

    def describe(self):
        return f"exit {self.returncode}\nstderr:\n{self.stderr}\nlog:\n" + "\n".join(
            json.dumps(line, ensure_ascii=False)[:400] for line in self.lines())

class TestFolder:
    """A folder holding one copy of the program and, unless left out, the stand-in."""

    def __init__(self, root, program, standin, with_standin=True):
        self.root = root
        self.folder = os.path.join(root, "program")
        os.makedirs(self.folder, exist_ok=True)
        self.program = os.path.join(self.folder, os.path.basename(program))
        shutil.copy2(program, self.program)
        if with_standin:
            shutil.copy2(standin, os.path.join(self.folder, LOADER))
        self.log_path = os.path.join(root, "standin.log")

    def folder_of(self, name):
        """One of the run's own known folders ("roaming", "local", "profile"), made on first use."""
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def opened_urls(self):
        """The addresses the program handed to the browser, through the test build's seam."""
        path = os.path.join(self.root, "opened-urls.txt")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as file:
            return file.read().splitlines()

    def environment(self, script_path, extra):
        env = dict(os.environ)
        for key in [key for key in env if key.startswith("MIREVAL_")]:
            del env[key]
        env.update(
            MIREVAL_WEBVIEW2_STANDIN_SCRIPT=windows_path(script_path),
            MIREVAL_WEBVIEW2_STANDIN_LOG=windows_path(self.log_path),
            MIREVAL_TEST_ROAMING_DIR=windows_path(self.folder_of("roaming")),
            MIREVAL_TEST_LOCAL_DIR=windows_path(self.folder_of("local")),
            MIREVAL_TEST_PROFILE_DIR=windows_path(self.folder_of("profile")),
            MIREVAL_TEST_OPENED_URLS=windows_path(os.path.join(self.root, "opened-urls.txt")),
        )
        env.update(extra or {})
        return env

    def run(self, script, instances=1, during=None, env=None):
        """Runs the program with `script` until it ends and, after a restart, until the
        `instances`-th instance has ended too. `during`, when given, runs on a thread of its
        own while the program does (to answer its dialogs); `env` adds variables. A run that
        outlasts its guard fails with what the stand-in logged."""
        script_path = os.path.join(self.root, "script.json")
        with open(script_path, "w", encoding="utf-8") as file:
            json.dump(script, file, ensure_ascii=False)
        process = subprocess.Popen(["wine", self.program], cwd=self.folder, env=self.environment(script_path, env),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        helper_failure = []
        helper = None
        if during is not None:
            def help_out():
                try:
                    during()
                except Exception as error:  # reported with the run
                    helper_failure.append(repr(error))
            helper = threading.Thread(target=help_out, daemon=True)
            helper.start()
        try:
            _, stderr = process.communicate(timeout=RUN_GUARD_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            _, stderr = process.communicate()
            run = Run(None, stderr.decode("utf-8", "replace"), self.log_path)
            raise AssertionError(f"the program did not end within {RUN_GUARD_SECONDS} s\n" + run.describe())
        if helper is not None:
            helper.join(RUN_GUARD_SECONDS)
        run = Run(process.returncode, stderr.decode("utf-8", "replace"), self.log_path)
        if helper_failure:
            raise AssertionError(f"answering the program failed: {helper_failure[0]}\n" + run.describe())
        deadline = time.monotonic() + RUN_GUARD_SECONDS
        while len(run.events("process-exit")) < instances:
            if time.monotonic() > deadline:
                raise AssertionError(f"instance {instances} did not end\n" + run.describe())
            time.sleep(0.2)
        return run

def page_call(call_id, cmd, payload=None):
    """The text the page's script posts for one call."""
    return json.dumps({"id": call_id, "cmd": cmd, "payload": payload or {}}, ensure_ascii=False, separators=(",", ":"))

def answered(call_id):
    """A wait step that ends once call `call_id` has been answered."""
    return {"step": "wait", "contains": f"answer({call_id},"}
