#!/usr/bin/env bash
# stage_bench.sh [FRAMES]   seconds per frame of each heavy stage on its own (release build),
# on a 1920x1080 frame (BENCH_SIZE to change), for OMP_NUM_THREADS 1 and 8 (BENCH_THREADS
# to change the list): the median of FRAMES frames (default 5), with a checksum of the
# stage's output. BENCH_STAGES picks the stages (default: 2DNR CNR2 Filt Dpcc Dpf Cnr
# Denoise3D EE). With BENCH_BASELINE=<an earlier build folder holding
# tests/isp_core/common/stage_bench>, the earlier build runs beside it and the checksums
# must agree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-5}
size=${BENCH_SIZE:-1920x1080}
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target stage_bench -j 3 >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"  # the demosaic filter writes its debug files in the working directory

# "seconds checksum" of one stage run.
run() {
    OMP_NUM_THREADS=$2 "$1" "$3" "$frames" "${size%x*}" "${size#*x}" 2>&1 >/dev/null |
        sed -n 's/.*: \([0-9.]*\) s per frame.*output \([0-9a-f]*\)$/\1 \2/p'
}

for stage in ${BENCH_STAGES:-2DNR CNR2 Filt Dpcc Dpf Cnr Denoise3D EE}; do
    for threads in ${BENCH_THREADS:-1 8}; do
        read -r seconds sum < <(run "$build/tests/isp_core/common/stage_bench" "$threads" "$stage")
        line=$(printf '%-9s %s, %d thread(s): %.3f s/frame' "$stage" "$size" "$threads" "$seconds")
        if [ -n "${BENCH_BASELINE:-}" ]; then
            read -r before before_sum < <(run "$BENCH_BASELINE/tests/isp_core/common/stage_bench" "$threads" "$stage")
            [ "$sum" = "$before_sum" ] || { echo "stage_bench: $stage output differs from the baseline" >&2; exit 1; }
            line+=$(printf ' (before: %.3f s), same output' "$before")
        fi
        echo "$line"
    done
done
