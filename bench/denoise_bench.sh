#!/usr/bin/env bash
# denoise_bench.sh [FRAMES]   times the 2-D denoise (IspDenoise2D, "2DNR") on a 1920x1080 frame
# in the release build: once single-threaded and once with the OpenMP team of the environment
# (all cores unless OMP_NUM_THREADS says otherwise). The stage's console lines are dropped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target denoise_2d_bench -j 4 >/dev/null
bench="$build/tests/isp_core/denoise_2d/denoise_2d_bench"
OMP_NUM_THREADS=1 "$bench" "${1:-3}" >/dev/null
"$bench" "${1:-3}" >/dev/null
