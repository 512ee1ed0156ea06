#!/usr/bin/env bash
# Sets up the machine, builds the Release and the sanitizer build, and runs every
# test in both. This is what CI runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)
for kind in release asan; do
  echo "=== $kind build"
  "$root/scripts/build.sh" "$kind"
  echo "=== $kind tests"
  (cd "$root/build/$kind" && ctest --output-on-failure -j "$jobs")
done
if [ -x "$root/fuzz/run_ci.sh" ]; then
  "$root/fuzz/run_ci.sh"
fi
