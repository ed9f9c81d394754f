"""Runs the install scripts of the agents' packages (`npm rebuild`) after `npm ci --ignore-scripts`
has unpacked them from the lock file, with every way out closed: in a network namespace of its
own where the machine allows one (only loopback inside), npm offline, and npm's registry and the
proxy variables pointing at a loopback listener that records each connection. A script that
fails or tries to fetch anything fails the setup, and so does a program that does not then
report the version of the lock file (a script that swallowed a failed fetch)."""
import json
import os
import shutil
import socket
import subprocess
import sys
import threading

PROXY_VARIABLES = ("HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "http_proxy", "https_proxy", "all_proxy")
# Each program with its package in the lock file.
PROGRAMS = (
    ([".bin", "claude"], "@anthropic-ai/claude-code"),
    ([".bin", "codex"], "@openai/codex"),
    (["opencode-linux-x64", "bin", "opencode"], "opencode-linux-x64"),
)


def isolated(argv):
    """`argv` inside a network namespace with only loopback, when `unshare` may make one."""
    if not shutil.which("unshare") or subprocess.run(["unshare", "-rn", "true"], capture_output=True).returncode:
        return argv
    return ["unshare", "-rn", "sh", "-c", 'ip link set lo up 2>/dev/null; exec "$@"', "sh", *argv]


def run_scripts(folder):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    trap = f"http://127.0.0.1:{listener.getsockname()[1]}"
    attempts = []

    def record():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            connection.settimeout(2)
            try:
                attempts.append(connection.recv(200).split(b"\r\n", 1)[0].decode(errors="replace"))
            except OSError:
                attempts.append("(a connection that sent nothing)")
            connection.close()

    threading.Thread(target=record, daemon=True).start()
    env = dict(os.environ, npm_config_offline="true", npm_config_registry=trap + "/", NO_PROXY="", no_proxy="")
    env.update({name: trap for name in PROXY_VARIABLES})
    done = subprocess.run(["npm", "rebuild", "--foreground-scripts", "--loglevel=error"], cwd=folder, env=env)
    listener.close()
    if attempts:
        sys.exit("setup: an install script of native/tests/agents tried to fetch: " + "; ".join(attempts))
    if done.returncode != 0:
        sys.exit(f"setup: the install scripts of native/tests/agents failed (exit {done.returncode})")


def check_versions(folder):
    with open(os.path.join(folder, "package-lock.json"), encoding="utf-8") as lock_file:
        packages = json.load(lock_file)["packages"]
    # The programs keep state in their home folder even for --version: give them a throw-away one.
    home = os.path.join(folder, "node_modules", ".version-home")
    os.makedirs(home, exist_ok=True)
    try:
        for parts, package in PROGRAMS:
            program = os.path.join(folder, "node_modules", *parts)
            version = packages[f"node_modules/{package}"]["version"]
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_DATA_HOME=home, XDG_CACHE_HOME=home,
                       XDG_STATE_HOME=home)
            try:
                shown = subprocess.run([program, "--version"], env=env, capture_output=True, text=True,
                                       timeout=60, stdin=subprocess.DEVNULL).stdout
            except OSError as error:
                shown = str(error)
            if version not in shown:
                sys.exit(f"setup: {program} --version shows {shown.strip()!r}, not {package} {version}")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    folder = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 2 and sys.argv[2] == "--scripts-only":
        return run_scripts(folder)
    done = subprocess.run(isolated([sys.executable, os.path.abspath(__file__), folder, "--scripts-only"]))
    if done.returncode != 0:
        sys.exit(done.returncode)
    check_versions(folder)


if __name__ == "__main__":
    main()
