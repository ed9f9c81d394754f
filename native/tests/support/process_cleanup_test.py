#!/usr/bin/python3
"""process_cleanup: a program's children that outlive it, daemons that left their parent and
processes that refuse SIGTERM are all ended and waited for, so their folder can be removed; a
process outside the tree being ended is left alone."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from process_cleanup import become_subreaper, end_descendants, end_process_tree, start  # noqa: E402

# Writes its pid to $1.pid, then appends to $1 until ended.
WRITER = 'echo $$ >"$1.pid"; while :; do echo line >>"$1"; sleep 0.01; done'
DEAF_WRITER = "trap '' TERM; " + WRITER


def shell(script, *args):
    return ["sh", "-c", script, "sh", *args]


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ""


def wait_for_pids(*names):
    """The pids the writers wrote, once all of them have."""
    while not all(read(name + ".pid").endswith("\n") for name in names):
        time.sleep(0.01)
    return [int(read(name + ".pid")) for name in names]


def running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return read(f"/proc/{pid}/stat").rsplit(")", 1)[-1].split()[:1] not in ([], ["Z"])


class ProcessCleanup(unittest.TestCase):
    def setUp(self):
        become_subreaper()
        self.root = tempfile.mkdtemp()
        self.data = os.path.join(self.root, "data")
        os.mkdir(self.data)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def file(self, name):
        return os.path.join(self.data, name)

    def assert_folder_removable(self):
        shutil.rmtree(self.data)
        self.assertFalse(os.path.exists(self.data))

    def test_a_program_and_what_it_started_end_before_the_folder_goes(self):
        # A child that would run on after its parent, one that ignores SIGTERM, and a daemon
        # that left its parent at once (two forks and a session of its own).
        program = start(shell(
            f"sh -c '{WRITER}' sh \"$1\" & sh -c \"$2\" sh \"$1.deaf\" & "
            f"( setsid sh -c '{WRITER}' sh \"$1.daemon\" & ); exec sleep 600",
            self.file("child"), DEAF_WRITER))
        pids = wait_for_pids(self.file("child"), self.file("child.deaf"), self.file("child.daemon"))

        end_process_tree(program, grace=0.5)

        self.assertIsNotNone(program.returncode)
        self.assertEqual([pid for pid in pids if running(pid)], [])
        self.assert_folder_removable()

    def test_a_process_outside_the_tree_is_left_running(self):
        other = start(shell(WRITER, self.file("other")))
        program = start(shell(f"sh -c '{WRITER}' sh \"$1\" & exec sleep 600", self.file("child")))
        other_pid, child_pid = wait_for_pids(self.file("other"), self.file("child"))

        end_process_tree(program, grace=0.5)

        self.assertFalse(running(child_pid))
        self.assertTrue(running(other_pid))
        self.assertIsNone(other.poll())
        end_process_tree(other, grace=0.5)
        self.assertFalse(running(other_pid))

    def test_end_descendants_leaves_nothing_below_this_process(self):
        subprocess.run(shell(f"( setsid sh -c \"$2\" sh \"$1\" & )", self.file("daemon"), DEAF_WRITER), check=True)
        (pid,) = wait_for_pids(self.file("daemon"))

        end_descendants(grace=0.5)

        self.assertFalse(running(pid))
        self.assert_folder_removable()


if __name__ == "__main__":
    unittest.main()
