"""Ends what a test started and waits for it, before the test's temporary folders go.

A test that starts a long-lived program (the window through its driver, an agent that leaves a
daemon behind) cannot wait for it with `Popen.wait` alone: the program's own children (the web
view's processes, a daemon that forked twice) outlive it and go on writing into the folders the
test is about to remove. `become_subreaper` makes the test's process the parent that such
orphans are handed to, so every process started below it stays its descendant and can be found,
ended and reaped.

    become_subreaper()                 # once, before starting anything
    program = start([...], env=...)    # subprocess.Popen, marked
    end_process_tree(program)          # the program and everything it started
    end_descendants()                  # everything below this process

Linux only (prctl and /proc).
"""
import ctypes
import os
import signal
import subprocess
import sys
import time
import uuid

PR_SET_CHILD_SUBREAPER = 36
MARK_VARIABLE = "PROCESS_CLEANUP_TREE"
POLL = 0.05


def become_subreaper():
    """Makes this process the one that orphans below it are handed to (instead of init). Not
    inherited by children; calling it again does nothing more."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"prctl(PR_SET_CHILD_SUBREAPER): {os.strerror(error)}")


def _processes():
    """Every process now: pid -> (parent pid, state, start time). The start time tells a process
    from a later one that got the same pid."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                text = stat.read()
        except OSError:
            continue  # gone meanwhile
        # The command name is in parentheses and may hold spaces or parentheses itself.
        fields = text[text.rindex(")") + 2 :].split()
        table[int(name)] = (int(fields[1]), fields[0], fields[19])
    return table


def _below(table, root):
    """The pids of the processes below `root` in `table`."""
    children = {}
    for pid, (parent, _, _) in table.items():
        children.setdefault(parent, []).append(pid)
    found, todo = set(), [root]
    while todo:
        for child in children.get(todo.pop(), []):
            if child not in found:
                found.add(child)
                todo.append(child)
    return found


def _command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


class _Scope:
    """The processes below this one that a clean-up waits for. For a whole tree: what is below
    its root now, what carries the root's mark (see `start`), and what turns up while the
    clean-up runs; without a root: everything below this process."""

    def __init__(self, root=None):
        # Identified by pid and start time: a kept pid may end and be taken by a newcomer.
        self.kept = set()
        self.mark = None
        if root is None:
            return
        self.mark = getattr(root, "tree_mark", None)
        table = _processes()
        outside = _below(table, os.getpid()) - _below(table, root.pid) - {root.pid}
        self.kept = {(pid, table[pid][2]) for pid in outside}

    def _belongs(self, pid, start):
        if (pid, start) not in self.kept:
            return True
        return self.mark is not None and self.mark in _environment(pid)

    def left(self):
        """The pids still to wait for; reaps those that already ended as orphans of this one."""
        table = _processes()
        left = set()
        for pid in _below(table, os.getpid()):
            parent, state, start = table[pid]
            if not self._belongs(pid, start):
                continue
            if state == "Z" and parent == os.getpid():
                _reap(pid)
                continue
            left.add(pid)
        return left


def _environment(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as environ:
            return environ.read().split(b"\0")
    except OSError:
        return []


def _reap(pid):
    try:
        os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        pass


def _signal(pids, number):
    for pid in pids:
        try:
            os.kill(pid, number)
        except ProcessLookupError:
            pass


def _wait_until_gone(scope, seconds):
    deadline = time.monotonic() + seconds
    while True:
        left = scope.left()
        if not left or time.monotonic() >= deadline:
            return left
        time.sleep(POLL)


def _end(scope, grace):
    """Gives what is in `scope` `grace` seconds to end by itself, then asks the rest to end
    (SIGTERM) and finally kills what is still there. Raises when something survives even that."""
    left = _wait_until_gone(scope, grace)
    if not left:
        return
    print("process_cleanup: ending what was left running: "
          + "; ".join(f"{pid} {_command_line(pid)}" for pid in sorted(left)), file=sys.stderr, flush=True)
    _signal(left, signal.SIGTERM)
    left = _wait_until_gone(scope, grace)
    _signal(left, signal.SIGKILL)
    left = _wait_until_gone(scope, 30)
    if left:
        raise RuntimeError(f"processes outlived SIGKILL: {sorted(left)}")


def start(args, env=None, **popen_arguments):
    """subprocess.Popen(args, env=env, ...) with a mark in the environment that every process it
    starts inherits, so `end_process_tree` also finds what has left the tree (a daemon that forked
    twice) while the program ran."""
    mark = uuid.uuid4().hex
    env = dict(os.environ if env is None else env)
    env[MARK_VARIABLE] = mark
    process = subprocess.Popen(args, env=env, **popen_arguments)
    process.tree_mark = f"{MARK_VARIABLE}={mark}".encode()
    return process


def end_process_tree(process, grace=20.0):
    """Ends `process` (a subprocess.Popen of this process, best made by `start`) with SIGTERM,
    then waits until everything it started has ended too: what is still running after `grace`
    seconds is ended. Needs `become_subreaper` called before the process was started."""
    scope = _Scope(process)
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    _end(scope, grace)


def end_descendants(grace=20.0):
    """Waits until no process below this one is left: what is still running after `grace`
    seconds is ended. Children that a subprocess.Popen still holds should be ended first (with
    `end_process_tree`): this reaps any child that ends, and such a Popen would then not learn
    its exit status."""
    _end(_Scope(), grace)
