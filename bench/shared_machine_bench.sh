#!/usr/bin/env bash
# shared_machine_bench.sh [RUNS]   what the settings for a shared machine cost pipeline_sim
# (release build) on a quiet one, for a one-frame and a BENCH_FRAMES-frame run (default 8)
# of the default chain on a generated 12-bit BENCH_SIZE frame (default 1920x1080):
#   - one run on every core with the OpenMP runtime's own waiting (OMP_WAIT_POLICY unset),
#     and the same with OMP_WAIT_POLICY=passive;
#   - BENCH_SIDE runs side by side (default 4), one directory each, OMP_NUM_THREADS = cores /
#     BENCH_SIDE each, with either waiting, against the same runs one after the other on
#     every core (the batch's wall time, and each run's).
# Each figure is the median of RUNS (default 5): wall seconds and CPU seconds (user + system,
# the whole batch's for the side-by-side runs), and the wall time against the first row of
# its frame count. The output is a Markdown table headed by the machine and the date, to
# paste into README.md ("Running on shared machines"); quote it only from a quiet machine
# (the load average is shown). BENCH_SIM=/path/to/a/pipeline_sim measures that program.
#
# Needs only what scripts/setup.sh installs (cmake, g++, perl) and /usr/bin/time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
frames=${BENCH_FRAMES:-8}
size=${BENCH_SIZE:-1920x1080}
side=${BENCH_SIDE:-4}
cores=$(nproc)
width=${size%x*}
height=${size#*x}
build="$root/build/release"
sim=${BENCH_SIM:-"$build/source/driver/pipeline_sim"}
share=$((cores / side > 0 ? cores / side : 1))

[ -x /usr/bin/time ] || { echo "shared_machine_bench: /usr/bin/time is missing" >&2; exit 1; }
if [ -z "${BENCH_SIM:-}" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target pipeline_sim -j 3 >/dev/null
fi
# Only the settings each row names steer the runtime.
unset OMP_WAIT_POLICY GOMP_SPINCOUNT OMP_PROC_BIND OMP_PLACES OMP_DYNAMIC OMP_NUM_THREADS

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
perl "$root/bench/make_bench_frame.pl" bench0 "$width" "$height" >/dev/null
for ((n = 1; n < frames; ++n)); do ln -sf bench0.raw "bench$n.raw"; done

# One directory per run, with links to the frames (the exposure files are written beside
# the inputs) and the configurations of 1 and $frames frames.
make_run_dir() {
    mkdir -p "$1"
    for ((n = 0; n < frames; ++n)); do ln -sf "$scratch/bench$n.raw" "$1/bench$n.raw"; done
    for count in 1 "$frames"; do
        {
            printf '[read]\noutputname = bench\nwidth = %s\nheight = %s\nframes = %s\nbayer_pattern = 0\n' \
                "$width" "$height" "$count"
            printf 'dump_yuv_video = 1\nyuv_video_filename = bench.yuv\n\n[HDR0]\nfilename = bench.raw\nbit = 12\n'
        } > "$1/bench_$count.ini"
    done
}
for ((k = 1; k <= side; ++k)); do make_run_dir "run$k"; done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Times a command; prints "wall cpu" in seconds.
measure() {
    /usr/bin/time -f '%e %U %S' -o time.txt "$@" >/dev/null 2>&1 ||
        { echo "shared_machine_bench: $* failed" >&2; exit 1; }
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' time.txt
}

# The batch: $1 runs ("side" at once or "serial" one after the other) of $2 frames on $3
# threads each, waiting $4 ("own" or "passive").
batch() {
    local policy=()
    [ "$4" = passive ] && policy=(OMP_WAIT_POLICY=passive)
    if [ "$1" = side ]; then
        measure env "${policy[@]}" OMP_NUM_THREADS="$3" bash -c '
            for ((k = 1; k <= '"$side"'; ++k)); do (cd "run$k" && exec "$0" -pf "bench_'"$2"'.ini") & done; wait' "$sim"
    else
        measure env "${policy[@]}" OMP_NUM_THREADS="$3" bash -c 'cd run1 && exec "$0" -pf "bench_'"$2"'.ini"' "$sim"
    fi
}

# Median "wall cpu" of RUNS batches.
median_batch() {
    local walls=() cpus=()
    for ((i = 0; i < runs; ++i)); do
        read -r wall cpu < <(batch "$@")
        walls+=("$wall")
        cpus+=("$cpu")
    done
    echo "$(printf '%s\n' "${walls[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median)"
}

echo "shared_machine_bench: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $cores cores," \
    "$(date -u '+%Y-%m-%d %H:%M UTC'), load average at the start $(cut -d' ' -f1-3 /proc/loadavg)"
echo "${width}x${height} 12-bit frames, default chain, median of $runs; 'wall vs first row': against one run on" \
    "$cores threads with the runtime's own waiting, of the same frame count ($side runs: against $side such runs in turn)"
echo
echo "| run | frames | threads each | waiting | wall s | CPU s | wall vs first row |"
echo "|---|---|---|---|---|---|---|"
# One table row: label, threads, waiting, wall, CPU, the wall time it is set against.
row() {
    printf '| %s | %s | %s | %s | %.2f | %.2f | %.2f |\n' "$1" "$count" "$2" "$3" "$4" "$5" \
        "$(awk -v a="$4" -v b="$6" 'BEGIN { print (b > 0 ? a / b : 0) }')"
}
for count in 1 "$frames"; do
    read -r alone_wall alone_cpu < <(median_batch serial "$count" "$cores" own)
    row "one run" "$cores" "runtime's own" "$alone_wall" "$alone_cpu" "$alone_wall"
    read -r wall cpu < <(median_batch serial "$count" "$cores" passive)
    row "one run" "$cores" "passive" "$wall" "$cpu" "$alone_wall"
    in_turn=$(awk -v a="$alone_wall" -v n="$side" 'BEGIN { print a * n }')
    in_turn_cpu=$(awk -v a="$alone_cpu" -v n="$side" 'BEGIN { print a * n }')
    row "$side in turn (computed)" "$cores" "runtime's own" "$in_turn" "$in_turn_cpu" "$in_turn"
    for waiting in own passive; do
        read -r wall cpu < <(median_batch side "$count" "$share" "$waiting")
        row "$side side by side" "$share" "$([ "$waiting" = own ] && echo "runtime's own" || echo passive)" \
            "$wall" "$cpu" "$in_turn"
    done
done
