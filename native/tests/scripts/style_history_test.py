#!/usr/bin/python3
"""scripts/check-style and .ci/style-history in a small repository of their own, whose style step
is made of fakes (scripts/format refuses a native/a.cpp holding "bad", the page's lint a
web/src/bad): which commits the history checks, with whose rules, and what a hook checks.

Usage: style_history_test.py REPOSITORY_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = None

FAKE_FORMAT = """#!/bin/sh
[ "$1" = --check ] || exit 2
if grep -q bad "$(dirname "$0")/../native/a.cpp"; then echo "native/a.cpp is not formatted" >&2; exit 1; fi
"""
PACKAGE = '{"scripts": {"lint": "test ! -e src/bad", "format:check": "true"}}\n'


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


class StyleHistory(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        home = os.path.join(self.root, ".home")
        os.mkdir(home)
        self.env = dict(os.environ, HOME=home, GIT_CONFIG_NOSYSTEM="1", GIT_AUTHOR_NAME="t",
                        GIT_AUTHOR_EMAIL="t@example.test", GIT_COMMITTER_NAME="t",
                        GIT_COMMITTER_EMAIL="t@example.test")
        self.git("init", "-q", "-b", "main")
        for name in ("scripts/check-style", ".ci/style-history"):
            os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
            shutil.copy(os.path.join(SOURCE, name), self.path(name))
        write(self.path("scripts/format"), FAKE_FORMAT, 0o755)
        write(self.path("scripts/check-includes"), "#!/bin/sh\nexit 0\n", 0o755)
        write(self.path("web/package.json"), PACKAGE)
        write(self.path("web/package-lock.json"), "{}\n")
        write(self.path(".gitignore"), "/web/node_modules/\n")
        os.makedirs(self.path("web/node_modules"))
        self.commit("a.cpp", "good", "the tools")

    def path(self, name):
        return os.path.join(self.root, name)

    def git(self, *args):
        return subprocess.run(["git", *args], cwd=self.root, env=self.env, check=True, stdout=subprocess.PIPE,
                              text=True).stdout.strip()

    def commit(self, name, text, subject):
        """Writes native/NAME (or web/src/bad for "bad-lint") and commits it; answers the commit."""
        if name == "bad-lint":
            write(self.path("web/src/bad"), text)
        else:
            write(self.path(os.path.join("native", name)), text)
        self.git("add", "-A")
        self.git("commit", "-q", "-m", subject)
        return self.git("rev-parse", "HEAD")

    def set_base(self, commit):
        write(self.path(".ci/style-base"), f"# a comment\n{commit}\n")

    def history(self):
        return subprocess.run([self.path(".ci/style-history")], cwd=self.root, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=120)

    def test_a_first_parent_commit_since_the_base_that_fails_is_named(self):
        self.commit("a.cpp", "bad", "before the base")
        base = self.commit("a.cpp", "good", "the base")
        self.set_base(base)
        self.commit("b.cpp", "fine", "one")
        self.commit("a.cpp", "bad", "unformatted")
        self.commit("bad-lint", "x", "lint fails too")
        os.remove(self.path("web/src/bad"))
        self.commit("a.cpp", "good", "mended")
        self.commit("c.cpp", "fine", "head")
        run = self.history()
        self.assertEqual(run.returncode, 1, run.stdout)
        failing = run.stdout[run.stdout.index("these first-parent commits"):].splitlines()[1:]
        self.assertEqual([line.split(" ", 3)[-1] for line in failing], ["unformatted", "lint fails too"])
        # The commits since the base, in order, but the one checked out, which scripts/test checks.
        checked = [line.split(" ", 2)[2] for line in run.stdout.splitlines() if line.startswith("style-history: ")
                   and not line.startswith("style-history: these")]
        self.assertEqual(checked, ["one", "unformatted", "lint fails too", "mended"])

    def test_commits_a_merge_brought_in_are_not_checked_but_the_merge_is(self):
        base = self.git("rev-parse", "HEAD")
        self.set_base(base)
        self.commit("d.cpp", "fine", "on main")
        self.git("checkout", "-q", "-b", "side", base)
        self.commit("a.cpp", "bad", "side: unformatted")
        self.commit("a.cpp", "good", "side: mended")
        self.git("checkout", "-q", "main")
        self.git("merge", "-q", "--no-ff", "-m", "merge side", "side")
        self.commit("e.cpp", "fine", "head")
        run = self.history()
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn("merge side", run.stdout)
        self.assertNotIn("side: unformatted", run.stdout)

    def test_a_base_outside_the_history_is_refused(self):
        self.set_base("0" * 40)
        self.commit("f.cpp", "fine", "head")
        run = self.history()
        self.assertEqual(run.returncode, 1)
        self.assertIn("is not in this checkout's history", run.stdout)

    def test_the_hooks_check_what_is_staged_not_the_working_tree(self):
        write(self.path("native/a.cpp"), "bad")
        self.git("add", "native/a.cpp")
        write(self.path("native/a.cpp"), "good")
        check = [self.path("scripts/check-style"), "--staged"]
        staged = subprocess.run(check, cwd=self.root, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=60)
        self.assertEqual(staged.returncode, 1, staged.stdout)
        self.assertIn("native/a.cpp is not formatted", staged.stdout)
        self.git("add", "native/a.cpp")
        staged = subprocess.run(check, cwd=self.root, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=60)
        self.assertEqual(staged.returncode, 0, staged.stdout)


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    unittest.main()
