"""What the tests against the real agents share: the pinned programs, a sandbox per case (home
folder, project folder, registry store), the product's commands through mireval-invoke, and the
agents' runs, which reach nothing but 127.0.0.1 and leave no process behind."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
import process_cleanup  # noqa: E402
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
# How long a helper an agent left running may take to end by itself before it is ended.
LINGER = 5.0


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

    def invoke(self, name, **args):
        """Runs one of the product's commands: its answer, or AssertionError with its error."""
        env = dict(self.env, MIREVAL_REG_STORE=self.registry, MIREVAL_RELAY_BASE_URL=self.relay_url)
        done = subprocess.run([self.invoke_program, name, json.dumps(args)], env=env, cwd=self.project,
                              capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
        last = (done.stdout.strip().splitlines() or [""])[-1]
        if last.startswith("ok ") and done.returncode == 0:
            return json.loads(last[3:])
        raise AssertionError(f"{name} {args} failed: {done.stdout}{done.stderr}")

    def run(self, argv, env=None, timeout=AGENT_TIMEOUT):
        """Runs a program in the project folder and ends whatever it left running."""
        return run_program(argv, dict(self.env, **(env or {})), self.project, timeout)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def run_program(argv, env, cwd, timeout):
    """Runs `argv` with no input; when it ends (or its time is up) whatever it started is ended
    too and waited for. Needs `process_cleanup.become_subreaper()` called once beforehand."""
    process = process_cleanup.start(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process_cleanup.end_process_tree(process, grace=LINGER)
        out, err = process.communicate()
        raise AssertionError(f"{argv} did not end within {timeout} s:\n{out}\n{err}")
    process_cleanup.end_process_tree(process, grace=LINGER)
    return subprocess.CompletedProcess(argv, process.returncode, out, err)
