#!/usr/bin/env bash
# Sets up the machine, builds the Release and the sanitizer build, runs every test in
# both, then builds and runs the fuzz targets (fuzz/run_ci.sh). This is what CI runs.
#   JOBS   parallel compile and test jobs (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=${JOBS:-$(nproc)}
export JOBS=$jobs
for kind in release asan; do
  echo "=== $kind build"
  "$root/scripts/build.sh" "$kind"
  echo "=== $kind tests"
  (cd "$root/build/$kind" && ctest --output-on-failure -j "$jobs")
done
if [ -x "$root/fuzz/run_ci.sh" ]; then
  "$root/fuzz/run_ci.sh"
fi
