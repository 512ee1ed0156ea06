#!/usr/bin/env bash
# demosaic_v1_bench.sh [FRAMES]   times the earlier build's demosaic filter (v1::Isp64Filt,
# eleven steps) on a 1920x1080 frame, single-threaded, in the release build: the mean time
# per frame over FRAMES frames (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target filt_v1_bench -j 3 >/dev/null
OMP_NUM_THREADS=1 "$build/tests/isp_core/filt/filt_v1_bench" "${1:-3}" >/dev/null
