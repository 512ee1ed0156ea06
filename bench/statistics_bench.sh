#!/usr/bin/env bash
# statistics_bench.sh [FRAMES]   times the statistics measurements (white balance, exposure,
# histogram, stabilisation) on a 1920x1080 16-bit RGB picture, single-threaded, in the
# release build: each measurement pass alone and the four stages with their picture copies,
# as CPU time of the thread (steady on a machine shared with other jobs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target statistics_bench -j 3 >/dev/null
OMP_NUM_THREADS=1 "$build/tests/isp_core/common/statistics_bench" "${1:-10}" >/dev/null
