#!/usr/bin/env bash
# pipeline_bench.sh [RUNS]   seconds per frame of pipeline_sim (release build) on a generated
# 1920x1080 12-bit Bayer frame through the whole default chain: each run processes
# BENCH_FRAMES copies of the frame (default 8) and counts its time divided by them, and the
# figure is the median of RUNS runs (default 5). The time of a run of one frame is shown too:
# it includes the start of the process and the first touch of the frame's memory. Beside
# them, in the same run, LibRaw's dcraw_emu develops the same frame (written as a DNG),
# median of RUNS, and the ratio is printed. Both programs run with
# OMP_NUM_THREADS=${BENCH_THREADS:-1}. Finally checks that pipeline_sim writes the same
# bytes (BMP pictures and YUV video) for OMP_NUM_THREADS 1, 2, 4 and 8, on two frames of the
# whole wired chain (the default stages and those the configuration turns on: 2-D and 3-D
# denoise, CNR2, edge enhancement, green equilibration). Everything runs in a scratch
# directory. bench/pipeline_stage_profile.sh shows where a frame's time goes, per stage.
#
# Needs only what scripts/setup.sh installs (cmake, g++, perl, libraw-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
frames=${BENCH_FRAMES:-8}
threads=${BENCH_THREADS:-1}
build="$root/build/release"
sim="$build/source/driver/pipeline_sim"

command -v dcraw_emu >/dev/null || { echo "pipeline_bench: dcraw_emu is missing; run scripts/setup.sh" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target pipeline_sim -j 4 >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# Frame N of the series "bench.raw" is benchN.raw.
perl "$root/bench/make_bench_frame.pl" bench0 1920 1080 >/dev/null
for ((n = 1; n < frames; ++n)); do cp bench0.raw "bench$n.raw"; done
# configuration FRAMES: the default chain on the series, with the YUV video.
write_config() {
    cat > "bench$1.ini" <<INI
[read]
outputname = bench
width = 1920
height = 1080
frames = $1
bayer_pattern = 0
dump_yuv_video = 1
yuv_video_filename = bench.yuv

[HDR0]
filename = bench.raw
bit = 12
INI
}
write_config 1
write_config "$frames"
# The thread check: two frames (so the state carried between frames is used) of the whole
# wired chain.
write_config 2
cat bench2.ini "$root/bench/whole_chain_sections.ini" > benchall.ini

# Wall-clock seconds of one command, its output discarded.
seconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo "$start $end" | awk '{ printf "%.4f\n", ($2 - $1) / 1e9 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

sim_times=()
single_times=()
raw_times=()
for ((i = 0; i < runs; ++i)); do
    run=$(OMP_NUM_THREADS=$threads seconds "$sim" -pf "bench$frames.ini")
    sim_times+=("$(awk -v t="$run" -v n="$frames" 'BEGIN { printf "%.4f\n", t / n }')")
    single_times+=("$(OMP_NUM_THREADS=$threads seconds "$sim" -pf bench1.ini)")
    raw_times+=("$(OMP_NUM_THREADS=$threads seconds dcraw_emu bench0.dng)")
done
[ -s bench_frame0_out0001.bmp ] || { echo "pipeline_bench: pipeline_sim wrote no picture" >&2; exit 1; }
[ -s bench0.dng.ppm ] || { echo "pipeline_bench: dcraw_emu wrote no picture" >&2; exit 1; }
sim_median=$(printf '%s\n' "${sim_times[@]}" | median)
single_median=$(printf '%s\n' "${single_times[@]}" | median)
raw_median=$(printf '%s\n' "${raw_times[@]}" | median)

echo "1920x1080 12-bit frame, OMP_NUM_THREADS=$threads, median of $runs runs"
printf 'pipeline_sim, whole default chain:   %.3f s/frame (runs of %d frames)\n' "$sim_median" "$frames"
printf 'pipeline_sim, a run of one frame:    %.3f s\n' "$single_median"
printf 'dcraw_emu (LibRaw, AHD), same frame: %.3f s/frame\n' "$raw_median"
awk -v a="$sim_median" -v b="$raw_median" 'BEGIN { printf "ratio pipeline_sim / dcraw_emu:      %.2f\n", a / b }'

# The same bytes for any number of threads, through the whole wired chain.
reference=""
for n in 1 2 4 8; do
    rm -f bench.yuv bench_frame*_out0001.bmp 3d_denoise.ref sensor_last.inf sensor_last_last.inf
    OMP_NUM_THREADS=$n "$sim" -pf benchall.ini >/dev/null 2>&1
    sum=$(cat bench_frame*_out0001.bmp bench.yuv 3d_denoise.ref | cksum)
    if [ -z "$reference" ]; then
        reference=$sum
    elif [ "$sum" != "$reference" ]; then
        echo "pipeline_bench: output differs with OMP_NUM_THREADS=$n" >&2
        exit 1
    fi
done
echo "output bytes of the whole wired chain identical for OMP_NUM_THREADS 1, 2, 4, 8"
