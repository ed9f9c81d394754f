#!/usr/bin/python3
"""scripts/run in a copy of the repository's scripts, with fakes of scripts/setup, cmake and
xvfb-run: what it prints while it sets up, configures and builds, before the window opens.

Usage: run_test.py REPOSITORY_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap

FAKE_CMAKE = textwrap.dedent("""\
    #!/bin/sh
    # Configuring: the -B folder. Building: three steps, then the program in the folder.
    if [ "$1" = "--build" ]; then
      echo "[1/3] Building CXX object a.cpp.o"
      echo "[2/3] Building the page"
      echo "[3/3] Linking CXX executable bin/mireval-agent"
      mkdir -p "$2/bin"
      printf '#!/bin/sh\\necho "window: $*"\\n' >"$2/bin/mireval-agent"
      chmod +x "$2/bin/mireval-agent"
      exit 0
    fi
    echo "-- Configuring done"
    """)
FAKE_XVFB_RUN = textwrap.dedent("""\
    #!/bin/sh
    # xvfb-run -a -s SCREEN PROGRAM ARGS...
    shift 3
    exec "$@"
    """)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def main():
    source = sys.argv[1]
    with tempfile.TemporaryDirectory() as root:
        os.mkdir(os.path.join(root, "scripts"))
        shutil.copy(os.path.join(source, "scripts", "run"), os.path.join(root, "scripts", "run"))
        write(os.path.join(root, "scripts", "setup"), "#!/bin/sh\nexit 0\n")
        fakes = os.path.join(root, "fakes")
        os.mkdir(fakes)
        write(os.path.join(fakes, "cmake"), FAKE_CMAKE)
        write(os.path.join(fakes, "xvfb-run"), FAKE_XVFB_RUN)
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["PATH"] = fakes + os.pathsep + env["PATH"]
        done = subprocess.run([os.path.join(root, "scripts", "run"), "--flag"], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=60)
        lines = done.stdout.splitlines()
        print(done.stdout, end="")
        expected = [
            "run: checking the Debian and npm packages (scripts/setup)",
            f"run: configuring the Release build in {root}/build-app",
            "run: building (the first build takes several minutes)",
            "[1/3] Building CXX object a.cpp.o",
            "[2/3] Building the page",
            "[3/3] Linking CXX executable bin/mireval-agent",
            "run: no display; opening the window on a virtual 1600x1000 screen (xvfb-run)",
            "window: --flag",
        ]
        if done.returncode != 0 or lines != expected:
            print(f"run_test: exit status {done.returncode}; expected these lines:", *expected, sep="\n",
                  file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
