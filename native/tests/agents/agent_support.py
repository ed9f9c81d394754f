"""What the tests against the real agents share: the pinned programs, a sandbox per case (home
folder, project folder, registry store), the product's commands through mireval-invoke, and the
agents' runs, which reach nothing but 127.0.0.1 and leave no process behind."""
import ctypes
import json
import os
import shutil
import signal
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MODULES = os.path.join(HERE, "node_modules")
CLAUDE = os.path.join(MODULES, ".bin", "claude")
CODEX = os.path.join(MODULES, ".bin", "codex")
OPENCODE = os.path.join(MODULES, "opencode-linux-x64", "bin", "opencode")
# Debian's pip (python3-pip), run by Debian's Python.
PIP = ["/usr/bin/python3", "-m", "pip"]
MCP_PROBE = os.path.join(HERE, "mcp_probe.py")

# Every address but 127.0.0.1 goes through this proxy, a closed port: a request meant for any
# other host fails at once instead of leaving the machine.
CLOSED_PROXY = "http://127.0.0.1:9"

# The agents' update checks, telemetry and other traffic of their own, switched off.
QUIET_AGENTS = {
    "DISABLE_AUTOUPDATER": "1",
    "DISABLE_TELEMETRY": "1",
    "DISABLE_ERROR_REPORTING": "1",
    "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1",
    "OPENCODE_DISABLE_AUTOUPDATE": "1",
    "OPENCODE_DISABLE_MODELS_FETCH": "1",
    "OPENCODE_DISABLE_LSP_DOWNLOAD": "1",
    "OPENCODE_DISABLE_DEFAULT_PLUGINS": "1",
    "PIP_DISABLE_PIP_VERSION_CHECK": "1",
    "PIP_NO_INPUT": "1",
    "npm_config_update_notifier": "false",
    "npm_config_fund": "false",
    "npm_config_audit": "false",
}

# Codex takes its update check and analytics from its configuration only: switched off on its
# command line, so the user's file stays as the case wrote it.
CODEX_QUIET = ["-c", "analytics.enabled=false", "-c", "check_for_update_on_startup=false"]

AGENT_TIMEOUT = 180


def require_agents():
    """Stops with the way out when scripts/setup has not installed the agents."""
    for program in (CLAUDE, CODEX, OPENCODE):
        if not os.path.exists(program):
            raise SystemExit(f"{program} is missing: run scripts/setup (it installs native/tests/agents)")


def offline_env(home):
    """The variables every program of a case sees: its home and XDG folders in the sandbox, no
    proxy for loopback and a closed one for everything else, the agents quiet. Nothing of the
    caller's environment but PATH and the sanitizer settings comes through."""
    env = {name: os.environ[name] for name in ("PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
           if name in os.environ}
    env.update(
        HOME=home,
        XDG_CONFIG_HOME=os.path.join(home, ".config"),
        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
        XDG_CACHE_HOME=os.path.join(home, ".cache"),
        XDG_STATE_HOME=os.path.join(home, ".local", "state"),
        LANG="C.UTF-8",
        NO_PROXY="127.0.0.1",
        no_proxy="127.0.0.1",
    )
    for name in ("HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "http_proxy", "https_proxy", "all_proxy"):
        env[name] = CLOSED_PROXY
    env.update(QUIET_AGENTS)
    return env


class Sandbox:
    """One case's folders under the scratch folder (not under /tmp: Codex refuses a home there)."""

    def __init__(self, scratch, name, invoke_program, relay_url):
        os.makedirs(scratch, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix=f"{name}-", dir=scratch)
        self.home = os.path.join(self.root, "home")
        self.project = os.path.join(self.root, "project")
        self.tmp = os.path.join(self.root, "tmp")
        for folder in (self.home, self.project, self.tmp):
            os.makedirs(folder)
        self.registry = os.path.join(self.root, "registry.json")
        self.invoke_program = invoke_program
        self.relay_url = relay_url
        self.env = offline_env(self.home)
        self.env["TMPDIR"] = self.tmp

    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def write(self, relative, text):
        target = self.path(relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as out:
            out.write(text)
        return target

    def read(self, relative):
        with open(self.path(relative), encoding="utf-8") as source:
            return source.read()

    def call(self, name, **args):
        """Runs one of the product's commands: (True, its answer) or (False, its error text)."""
        env = dict(self.env, MIREVAL_REG_STORE=self.registry, MIREVAL_RELAY_BASE_URL=self.relay_url)
        done = subprocess.run([self.invoke_program, name, json.dumps(args)], env=env, cwd=self.project,
                              capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
        last = (done.stdout.strip().splitlines() or [""])[-1]
        if last.startswith("ok ") and done.returncode == 0:
            return True, json.loads(last[3:])
        if last.startswith("err "):
            return False, json.loads(last[4:])
        raise AssertionError(f"{name} {args} ended without an answer: {done.stdout}{done.stderr}")

    def invoke(self, name, **args):
        """Runs one of the product's commands; its answer, or AssertionError with its error."""
        ok, answer = self.call(name, **args)
        if not ok:
            raise AssertionError(f"{name} {args} failed: {answer}")
        return answer

    def run(self, argv, env=None, timeout=AGENT_TIMEOUT):
        """Runs a program in the project folder and ends whatever it left running."""
        return run_program(argv, dict(self.env, **(env or {})), self.project, timeout)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def run_program(argv, env, cwd, timeout):
    """Runs `argv` in a session of its own, with no input; when it ends (or its time is up) the
    rest of its session is ended too, so helpers it left behind do not outlive it."""
    process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        end_session(process.pid)
        out, err = process.communicate()
        raise AssertionError(f"{argv} did not end within {timeout} s:\n{out}\n{err}")
    end_session(process.pid)
    end_orphans()
    return subprocess.CompletedProcess(argv, process.returncode, out, err)


def end_session(session_id):
    left = [pid for pid in all_pids() if session_of(pid) == session_id and state_of(pid) != "Z"]
    for pid in left:
        print(f"ending a process left running: {command_of(pid)}")
    try:
        os.killpg(session_id, signal.SIGKILL)
    except ProcessLookupError:
        pass


PR_SET_CHILD_SUBREAPER = 36


class ReapedDescendants:
    """Makes this process the subreaper of everything its children start (a helper that leaves
    its session is handed to this process, not to init), and at the end ends whatever is left."""

    def __enter__(self):
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
        return self

    def __exit__(self, *exc):
        end_orphans()


def end_orphans():
    """Ends and reaps every child of this process, until none is left (ending one hands its own
    children to this process)."""
    while True:
        children = [pid for pid in all_pids() if parent_of(pid) == os.getpid()]
        if not children:
            return
        for pid in children:
            if state_of(pid) != "Z":
                print(f"ending a process left running: {command_of(pid)}")
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass


def all_pids():
    return [int(name) for name in os.listdir("/proc") if name.isdigit()]


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name: state, parent, ..."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as stat:
            return stat.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return []


def parent_of(pid):
    fields = stat_fields(pid)
    return int(fields[1]) if len(fields) > 1 else None


def session_of(pid):
    fields = stat_fields(pid)
    return int(fields[3]) if len(fields) > 3 else None


def state_of(pid):
    fields = stat_fields(pid)
    return fields[0] if fields else None


def command_of(pid):
    """The command line of a process, else its name."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            text = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        if not text:
            with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as comm:
                text = f"[{comm.read().strip()}] ({state_of(pid)})"
        return text
    except OSError:
        return str(pid)
