#!/usr/bin/env bash
# denoise_v1_bench.sh [FRAMES]   the earlier build's 2-D denoise (v1::IspDenoise2D) on a
# 1920x1080 frame, single-threaded, beside the current 2-D denoise on the same frame, with
# the ratio of the two; then checks that the earlier filter writes the same samples for
# OMP_NUM_THREADS 1, 2 and 7. Release build; the stages' console lines are dropped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
frames=${1:-3}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target denoise_2d_bench denoise_2d_v1_bench -j 3 >/dev/null
dir="$build/tests/isp_core/denoise_2d"
current=$(OMP_NUM_THREADS=1 "$dir/denoise_2d_bench" "$frames" 2>&1 >/dev/null)
earlier=$(OMP_NUM_THREADS=1 "$dir/denoise_2d_v1_bench" "$frames" 2>&1 >/dev/null)
echo "$current"
echo "$earlier"
awk -v a="$current" -v b="$earlier" 'BEGIN {
    split(a, x, ": "); split(b, y, ": ");
    printf "earlier / current: %.2f\n", (y[2] + 0) / (x[2] + 0) }'
reference=""
for threads in 1 2 7; do
    hash=$(OMP_NUM_THREADS=$threads "$dir/denoise_2d_v1_bench" 1 2>/dev/null)
    echo "OMP_NUM_THREADS=$threads: output hash $hash"
    if [ -z "$reference" ]; then reference=$hash; elif [ "$hash" != "$reference" ]; then
        echo "denoise_v1_bench: the output differs with $threads threads" >&2; exit 1
    fi
done
echo "same samples for 1, 2 and 7 threads"
