#!/usr/bin/env bash
# pipeline_bench.sh [RUNS]   seconds per frame and peak memory of pipeline_sim (release build)
# on a generated 12-bit Bayer frame (BENCH_SIZE, default 1920x1080), beside LibRaw's
# dcraw_emu on the same frame (written as a DNG), in the same run.
#
# Two configurations: "default" (the default chain) and "all" (every stage the
# configuration can switch on). Each runs with OMP_NUM_THREADS 1 and the machine's core
# count (BENCH_THREADS to change the list). A run processes BENCH_FRAMES copies of the frame
# (default 8); its time divided by them is one figure, and the median of RUNS runs (default
# 5) is shown, with the time of a run of one frame (which includes the start of the process
# and the first touch of the memory) and the peak resident set size of a run (by
# /usr/bin/time -v). dcraw_emu runs RUNS times per thread count, median shown.
#
# Then the goals, one "goal:" line each with its figure (a ratio) and its limit:
#   - a one-frame run on all cores against dcraw_emu on all cores (default chain, every stage),
#     every stage on one thread against dcraw_emu on one thread (one-frame run), and a frame
#     of a BENCH_FRAMES-frame default run on all cores against dcraw_emu;
#   - with one busy process per core (BENCH_BUSY=0 to skip): a one-frame default run on all
#     cores against one on one thread, both beside the busy processes;
#   - right after the machine was busy (the busy processes ran BENCH_BUSY_SECONDS, default
#     60, and stopped: the load average is high, the cores idle): the one-frame default run on
#     all cores against the quiet figure;
#   - the peak memory with every stage on at BENCH_SIZE and at 3840x2160 (BENCH_UHD=0 to
#     skip), and a run of BENCH_LONG frames (default 100; 0 to skip) against a run of
#     BENCH_FRAMES, to show that a long run does not grow.
#
# Last, checks that pipeline_sim writes the same bytes (BMP pictures, YUV video, register
# log, memory dumps) for OMP_NUM_THREADS 1, 2, 3, 4 and 8 in both configurations, and, with
# BENCH_BASELINE=/path/to/an/earlier/pipeline_sim, the same bytes as that build.
# BENCH_SIM=/path/to/a/pipeline_sim measures that program instead of the release build's.
# Everything runs in a scratch directory.
#
# The OpenMP runtime runs as it does for a user who sets nothing but OMP_NUM_THREADS: its own
# waiting on a quiet machine, and OMP_WAIT_POLICY=passive (as README.md advises for cores
# shared with other work) for the runs beside the busy processes.
#
# Needs only what scripts/setup.sh installs (cmake, g++, perl, libraw-bin) and /usr/bin/time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
frames=${BENCH_FRAMES:-8}
size=${BENCH_SIZE:-1920x1080}
cores=$(nproc)
thread_counts=${BENCH_THREADS:-"1 $cores"}
width=${size%x*}
height=${size#*x}
build="$root/build/release"
sim=${BENCH_SIM:-"$build/source/driver/pipeline_sim"}
# Only what each run names steers the runtime.
unset OMP_WAIT_POLICY GOMP_SPINCOUNT OMP_PROC_BIND OMP_PLACES OMP_DYNAMIC OMP_NUM_THREADS

command -v dcraw_emu >/dev/null || { echo "pipeline_bench: dcraw_emu is missing; run scripts/setup.sh" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "pipeline_bench: /usr/bin/time is missing" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target pipeline_sim -j 3 >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# Frame N of the series "bench.raw" is benchN.raw.
perl "$root/bench/make_bench_frame.pl" bench0 "$width" "$height" >/dev/null
long=${BENCH_LONG:-100}
last=$((frames > long ? frames : long))
for ((n = 1; n < last; ++n)); do ln -sf bench0.raw "bench$n.raw"; done

# Configuration "$1" ("default" or "all") over $2 frames, into bench_$1_$2.ini; with a
# third argument "dump", with the dump case (register log and memory dumps).
write_config() {
    local file="bench_$1_$2.ini"
    cat > "$file" <<INI
[read]
outputname = bench
width = $width
height = $height
frames = $2
bayer_pattern = 0
dump_yuv_video = 1
yuv_video_filename = bench.yuv
dump_case_enable = $([ "${3:-}" = dump ] && echo 1 || echo 0)
case_directory = case

[HDR0]
filename = bench.raw
bit = 12
INI
    [ "$1" = all ] && cat >> "$file" <<INI

[SENSOR]
lsc_enable = 1
awb_enable = 1
cc_enable = 1
adpf_enable = 1
cac_enable = 1

[DPCC]
dpcc_enable = 1

[DENOISE2D]
DENOISE2D_enable = 1

[DENOISE3D]
Denoise3D_enable = 1

[DEMOSAIC]
cac_enable = 1

[CNR2]
cnr2_enable = 1

[EDGE_ENHANCEMENT]
edge_enhan_enable = 1

[CPROC]
cproc_enable = 1

[GWDR]
GWDR_enable = 1

[DEFOG]
DEFOG_enable = 1

[Green_Balance]
green_balance_enable = 1
INI
    return 0
}
for config in default all; do
    write_config "$config" 1
    write_config "$config" "$frames"
done
[ "$long" -gt 0 ] && write_config all "$long"

# Runs a command with its output discarded; prints "seconds peak-kB".
measure() {
    /usr/bin/time -v -o time.txt "$@" >/dev/null 2>&1 || { echo "pipeline_bench: $* failed" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
                /Maximum resident set size/ { kb = $2 }
                END { printf "%.4f %d\n", s, kb }' time.txt
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "${width}x${height} 12-bit frame, median of $runs runs (runs of $frames frames for the per-frame figures), $cores cores"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A raw_median per_frame_median single_median peak_median
for threads in $thread_counts; do
    raw=()
    for ((i = 0; i < runs; ++i)); do
        raw+=("$(OMP_NUM_THREADS=$threads measure dcraw_emu bench0.dng | cut -d' ' -f1)")
    done
    raw_median[$threads]=$(printf '%s\n' "${raw[@]}" | median)
    printf 'dcraw_emu (LibRaw, AHD), %d thread(s):            %.3f s/frame\n' "$threads" "${raw_median[$threads]}"
done

# The median of RUNS one-frame runs of configuration $1 on $2 threads, in seconds.
one_frame_median() {
    local times=()
    for ((i = 0; i < runs; ++i)); do
        times+=("$(OMP_NUM_THREADS=$2 measure "$sim" -pf "bench_$1_1.ini" | cut -d' ' -f1)")
    done
    printf '%s\n' "${times[@]}" | median
}

for config in default all; do
    for threads in $thread_counts; do
        per_frame=()
        single=()
        peak=()
        for ((i = 0; i < runs; ++i)); do
            read -r seconds kb < <(OMP_NUM_THREADS=$threads measure "$sim" -pf "bench_${config}_$frames.ini")
            per_frame+=("$(awk -v t="$seconds" -v n="$frames" 'BEGIN { printf "%.4f\n", t / n }')")
            peak+=("$kb")
            single+=("$(OMP_NUM_THREADS=$threads measure "$sim" -pf "bench_${config}_1.ini" | cut -d' ' -f1)")
        done
        [ -s bench_frame0_out0001.bmp ] || { echo "pipeline_bench: pipeline_sim wrote no picture" >&2; exit 1; }
        key="$config,$threads"
        per_frame_median[$key]=$(printf '%s\n' "${per_frame[@]}" | median)
        single_median[$key]=$(printf '%s\n' "${single[@]}" | median)
        peak_median[$key]=$(($(printf '%s\n' "${peak[@]}" | median | cut -d. -f1) / 1024))
        printf 'pipeline_sim %-7s %d thread(s): %.3f s/frame (%.2f x dcraw_emu), one-frame run %.3f s, peak %d MB\n' \
            "$config," "$threads" "${per_frame_median[$key]}" \
            "$(awk -v a="${per_frame_median[$key]}" -v b="${raw_median[$threads]}" 'BEGIN { print a / b }')" \
            "${single_median[$key]}" "${peak_median[$key]}"
    done
done

# goal NAME FIGURE LIMIT: one line with the figure, its limit and whether it is met.
goal() {
    awk -v name="$1" -v f="$2" -v limit="$3" \
        'BEGIN { printf "goal: %-62s %6.2f (at most %s: %s)\n", name, f, limit, f <= limit ? "met" : "NOT MET" }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? a / b : 0) }'; }

# Starts one busy process per core; busy_pids holds their ids.
busy_pids=()
start_busy() {
    for ((c = 0; c < cores; ++c)); do
        sh -c 'while :; do :; done' &
        busy_pids+=("$!")
    done
}
stop_busy() {
    for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    busy_pids=()
}
trap 'stop_busy; rm -rf "$scratch"' EXIT

first=${thread_counts%% *}
team=${thread_counts##* }
echo
goal "one-frame run, default chain, $team threads / dcraw_emu $team threads" \
    "$(ratio "${single_median[default,$team]}" "${raw_median[$team]}")" 2.5
goal "one-frame run, every stage, $team threads / dcraw_emu $team threads" \
    "$(ratio "${single_median[all,$team]}" "${raw_median[$team]}")" 3.5
goal "one-frame run, every stage, $first thread(s) / dcraw_emu $first thread(s)" \
    "$(ratio "${single_median[all,$first]}" "${raw_median[$first]}")" 8
goal "a frame of a $frames-frame default run, $team threads / dcraw_emu" \
    "$(ratio "${per_frame_median[default,$team]}" "${raw_median[$team]}")" 1.5

if [ "${BENCH_BUSY:-1}" != 0 ]; then
    start_busy
    busy_one=$(OMP_WAIT_POLICY=passive one_frame_median default 1)
    busy_team=$(OMP_WAIT_POLICY=passive one_frame_median default "$team")
    goal "$cores busy processes, passive waiting: one-frame default run, $team threads / 1 thread" \
        "$(ratio "$busy_team" "$busy_one")" 1
    sleep "${BENCH_BUSY_SECONDS:-60}"
    stop_busy
    after_load=$(cut -d' ' -f1 /proc/loadavg)
    after_busy=$(one_frame_median default "$team")
    goal "right after the machine was busy (load $after_load): one-frame default run / quiet" \
        "$(ratio "$after_busy" "${single_median[default,$team]}")" 1.3
fi

goal "peak memory, every stage, ${width}x${height}, $team threads (MB)" "${peak_median[all,$team]}" 400
if [ "${BENCH_UHD:-1}" != 0 ]; then
    perl "$root/bench/make_bench_frame.pl" uhd0 3840 2160 >/dev/null
    sed -e "s/^width = .*/width = 3840/" -e "s/^height = .*/height = 2160/" -e "s/^filename = bench.raw/filename = uhd.raw/" \
        bench_all_1.ini > bench_uhd_1.ini
    read -r seconds kb < <(OMP_NUM_THREADS=$team measure "$sim" -pf bench_uhd_1.ini)
    goal "peak memory, every stage, 3840x2160, $team threads (MB)" "$((kb / 1024))" 1536
fi
if [ "$long" -gt 0 ]; then
    read -r seconds kb < <(OMP_NUM_THREADS=$team measure "$sim" -pf "bench_all_$long.ini")
    printf 'pipeline_sim all, a run of %d frames, %d threads: %.1f s, peak %d MB\n' "$long" "$team" "$seconds" "$((kb / 1024))"
    goal "peak memory, every stage, $long frames / $frames frames" "$(ratio "$((kb / 1024))" "${peak_median[all,$team]}")" 1.05
fi
echo

# The output bytes of one configuration's run of two frames (pictures, video, register
# log, memory dumps) as a checksum.
write_config default 2 dump
write_config all 2 dump
output_sum() {
    rm -rf case bench.yuv bench_frame*_out0001.bmp dump_*.txt
    OMP_NUM_THREADS=$2 "$1" -pf "bench_$3_2.ini" >/dev/null 2>&1
    cat bench_frame*_out0001.bmp bench.yuv case/dump_isp0_sensor0_register_frame*.txt dump_*.txt | cksum
}
for config in default all; do
    reference=$(output_sum "$sim" 1 "$config")
    for n in 2 3 4 8; do
        [ "$(output_sum "$sim" "$n" "$config")" = "$reference" ] ||
            { echo "pipeline_bench: $config output differs with OMP_NUM_THREADS=$n" >&2; exit 1; }
    done
    echo "$config: output bytes identical for OMP_NUM_THREADS 1, 2, 3, 4, 8"
    if [ -n "${BENCH_BASELINE:-}" ]; then
        [ "$(output_sum "$BENCH_BASELINE" 1 "$config")" = "$reference" ] ||
            { echo "pipeline_bench: $config output differs from $BENCH_BASELINE" >&2; exit 1; }
        echo "$config: output bytes identical to $BENCH_BASELINE"
    fi
done
