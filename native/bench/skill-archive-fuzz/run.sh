#!/usr/bin/env bash
# Fuzzes skill package unpacking for a fixed time: run.sh [SECONDS] [BUILD_DIR]
# (default 60 seconds, the test build in build/, whose sanitizers catch memory faults).
# Seeds are ZIP archives made by the tests' own writer; findings land in BUILD_DIR/fuzz-skill-archive/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-60}
build=${2:-$root/build}
cmake --build "$build" --target bench-skill-archive-fuzz >/dev/null

out="$build/fuzz-skill-archive"
seeds="$out/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
make_zip() { python3 "$root/native/tests/commands/skills/make_zip.py" "$seeds/$1.zip"; }
for method in stored deflate lzma xz zstd; do
  echo "{\"entries\":[{\"name\":\"skill/SKILL.md\",\"data\":\"# skill $method\",\"method\":\"$method\"},
         {\"name\":\"skill/docs/\",\"kind\":\"dir\"},{\"name\":\"skill\\\\docs\\\\a.md\",\"data\":\"a\",\"method\":\"$method\"}]}" |
    make_zip "$method"
done
echo '{"entries":[{"name":"ok.md","data":"x"},{"name":"out/escape.md","data":"x"}]}' | make_zip through-link
echo '{"entries":[{"name":"skill/link","data":"../../outside","kind":"link"}]}' | make_zip link
echo '{"entries":[{"name":"../up.md","data":"x"},{"name":"C:/x.md","data":"x"}]}' | make_zip unsafe
echo '{"entries":[{"name":"技能/说明.md","data":"中文","method":"deflate"}]}' | make_zip non-ascii
echo '{"entries":[]}' | make_zip empty

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
"$build/bin/bench-skill-archive-fuzz" --seeds "$seeds" --out "$out" --seconds "$seconds" || status=$?
if [ "$status" -gt 1 ]; then
  echo "run.sh: the fuzzer stopped abnormally (status $status); its input is in $out/last-input.zip" >&2
fi
exit "$status"
