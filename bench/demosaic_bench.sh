#!/usr/bin/env bash
# demosaic_bench.sh [FRAMES]   times the demosaic filter (Isp64Filt) on a 1920x1080 frame,
# single-threaded, in the release build: the first frame (which also writes the three debug
# files) and the mean of the following ones. Runs in a scratch directory, since the program
# creates the debug files in its working directory at start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target filt_bench -j 4 >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
OMP_NUM_THREADS=1 "$build/tests/isp_core/filt/filt_bench" "${1:-5}" >/dev/null
