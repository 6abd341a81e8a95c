#!/usr/bin/env bash
# Tests run side by side (ctest -j): each makes its files in a folder of its own (vxtest::TempDir or
# vxtest::scratch_root(), both under the process's own TMPDIR), never in /tmp under a name it chose
# or in the staged program folder, which every test shares. Lists the lines that break this rule.
# Usage: tests/own_folders.sh [source root]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

# Files that may name these: the helpers that make the folders, and tables of path strings that
# convert names without making files.
allowed='^(tests/support/|tests/fuzz/fuzzkit\.cpp|tests/own_folders\.sh|platform/tests/path_test\.cpp|platform/tests/files_test\.cpp|tests/program/frame_test\.cpp)'

found=$(git ls-files -- '*/tests/*' 'tests/*' |
  grep -E '\.(cpp|h|sh)$' | grep -Ev "$allowed" |
  xargs grep -nE 'temp_directory_path|mkdtemp|mkstemp|tmpnam|"/tmp[/"]|STAGE_DIR[^;]*"/TMP' || true)
if [ -n "$found" ]; then
  echo "tests that make files outside their own folder:" >&2
  echo "$found" >&2
  exit 1
fi
echo "every test keeps to its own folder"
