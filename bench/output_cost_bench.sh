#!/usr/bin/env bash
# output_cost_bench.sh [FRAMES...]   what a run's files cost per frame, as its length grows:
# pipeline_sim (release build) on a small generated frame (BENCH_SIZE, default 64x48) for
# each number of frames (default 100 and 1000), with the YUV video, once "plain" and once
# with the dump case (register logs, input and memory-interface dumps in case/), on
# OMP_NUM_THREADS=1. For each it prints the system calls of the whole run (the total of
# `strace -f -c`) and per frame, and the seconds per frame of a run without strace (the
# median of BENCH_RUNS runs, default 3). A run whose files cost the same at every frame
# shows the same figures per frame at every length.
#
# BENCH_SIM=/path/to/a/pipeline_sim measures that program instead of the release build's
# (an earlier build, to compare); BENCH_TRACE=0 leaves the system calls out (0 shown).
# Everything runs in a scratch directory.
#
# Needs strace (`apt-get install strace`) beside what scripts/setup.sh installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frame_counts=${*:-"100 1000"}
size=${BENCH_SIZE:-64x48}
runs=${BENCH_RUNS:-3}
width=${size%x*}
height=${size#*x}
build="$root/build/release"
sim=${BENCH_SIM:-"$build/source/driver/pipeline_sim"}
export OMP_NUM_THREADS=1

trace=${BENCH_TRACE:-1}
if [ "$trace" != 0 ]; then
    command -v strace >/dev/null || { echo "output_cost_bench: strace is missing (apt-get install strace)" >&2; exit 1; }
fi
if [ -z "${BENCH_SIM:-}" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target pipeline_sim -j 3 >/dev/null
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
perl "$root/bench/make_bench_frame.pl" "$scratch/frame" "$width" "$height" >/dev/null

# The configuration of a run of $1 frames; $2 "dump" adds the dump case.
config() {
    printf '[read]\noutputname = o\nwidth = %s\nheight = %s\nframes = %s\n' "$width" "$height" "$1"
    printf 'dump_yuv_video = 1\nyuv_video_filename = v.yuv\n'
    if [ "$2" = dump ]; then printf 'dump_case_enable = 1\ncase_directory = case\n'; fi
    printf '[HDR0]\nfilename = in.raw\nbit = 12\n'
}

# A fresh directory $1 with the inputs of $2 frames and the configuration of mode $3.
prepare() {
    rm -rf "$1"
    mkdir -p "$1"
    for ((k = 0; k < $2; ++k)); do cp "$scratch/frame.raw" "$1/in$k.raw"; done
    config "$2" "$3" >"$1/cfg.ini"
}

seconds_of_run() {
    local start end
    start=$(date +%s.%N)
    (cd "$1" && "$sim" -pf cfg.ini >/dev/null 2>&1) || { echo "output_cost_bench: the run in $1 failed" >&2; exit 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

printf '%-6s %7s %12s %12s %14s\n' mode frames calls calls/frame seconds/frame
for mode in plain dump; do
    for frames in $frame_counts; do
        run="$scratch/$mode$frames"
        calls=0
        if [ "$trace" != 0 ]; then
            prepare "$run" "$frames" "$mode"
            (cd "$run" && strace -f -c -o ../strace.txt "$sim" -pf cfg.ini >/dev/null 2>&1) ||
                { echo "output_cost_bench: the traced run of $frames frames ($mode) failed" >&2; exit 1; }
            calls=$(awk '$NF == "total" { print ($4 ~ /^[0-9]+$/ ? $4 : $3) }' "$scratch/strace.txt")
        fi
        times=()
        for ((r = 0; r < runs; ++r)); do
            prepare "$run" "$frames" "$mode"
            times+=("$(seconds_of_run "$run")")
        done
        median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
        awk -v m="$mode" -v f="$frames" -v c="$calls" -v s="$median" \
            'BEGIN { printf "%-6s %7d %12d %12.1f %14.5f\n", m, f, c, c / f, s / f }'
    done
done
