#!/usr/bin/env bash
# pipeline_stage_profile.sh [PROGRAM] [CHAIN]   where one 1920x1080 12-bit frame spends its
# time, per stage: `perf record` samples one run of PROGRAM (default: the release build's
# pipeline_sim) on the generated bench frame with OMP_NUM_THREADS=1, and the samples' own
# time is summed per stage by the names of the stage's functions and namespaces. Time in
# the kernel (first touch of fresh memory), in the C library and in the framework
# (reader, writers, image copies) is shown as "other". Seconds are the share of the run's
# wall-clock time. CHAIN "default" (default) runs the default configuration; "all" also
# turns on the 2-D and 3-D denoise, CNR2, the edge enhancement and green equilibration.
#
# Needs perf (linux-tools) with perf_event_paranoid <= 2; only a measurement, never a test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sim=${1:-$root/build/release/source/driver/pipeline_sim}
chain=${2:-default}
command -v perf >/dev/null || { echo "pipeline_stage_profile: perf is missing" >&2; exit 1; }
[ -x "$sim" ] || { echo "pipeline_stage_profile: $sim is not built" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
perl "$root/bench/make_bench_frame.pl" bench0 1920 1080 >/dev/null
cat > bench.ini <<INI
[read]
outputname = bench
width = 1920
height = 1080
frames = 1
bayer_pattern = 0

[HDR0]
filename = bench.raw
bit = 12
INI
[ "$chain" = all ] && cat "$root/bench/whole_chain_sections.ini" >> bench.ini

start=$(date +%s%N)
OMP_NUM_THREADS=1 perf record -q -F 4000 -o perf.data "$sim" -pf bench.ini >/dev/null 2>&1
end=$(date +%s%N)
seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')

# Stage of a function, by the names its code lives under.
perf report -i perf.data --no-children --sort symbol --stdio 2>/dev/null |
    awk -v total="$seconds" '
    function stage(s) {
        if (s ~ /HdrCombine|hdrcombine|stitch/) return "HDR stitching"
        if (s ~ /drcbayer::|IspDrcBayer/) return "DrcBayer"
        if (s ~ /algmod::drc::|IspDrc::/) return "Drc"
        if (s ~ /compand::|Compand/) return "Compand"
        if (s ~ /lsc::|IspLsc4/) return "Lsc"
        if (s ~ /awbgain::|AwbGain|greenEquil/) return "Awb_gain"
        if (s ~ /dpcc::|IspDpcc/) return "Dpcc"
        if (s ~ /dpf::|Isp64Dpf/) return "Dpf"
        if (s ~ /dnr2d::|Denoise2D|denoise2d/) return "2DNR"
        if (s ~ /dnr3d::|Denoise3D/) return "Denoise3D"
        if (s ~ /dmsc::|Isp64Filt/) return "Filt"
        if (s ~ /cnr2::|IspCNR2/) return "CNR2"
        if (s ~ /cnrComponentFilter|cnrAdd|Isp64Cnr/) return "Cnr"
        if (s ~ /colcorr::|ColCorr/) return "ColCorr"
        if (s ~ /wdr::|Isp64Wdr/) return "Wdr"
        if (s ~ /gammaOut|Gamma_Out/) return "Gamma_Out"
        if (s ~ /algmod::ee::|EdgeEnhancement/) return "EDGE_ENHANCEMENT"
        if (s ~ /csm::|Isp64Csm/) return "Csm"
        if (s ~ /conv422::|Conv422/) return "Conv422"
        if (s ~ /outif::|OutIF/) return "OUT_IF"
        if (s ~ /cproc::|Cproc/) return "Cproc"
        if (s ~ /resample|resize|SelfResize/) return "MRESIZE"
        if (s ~ /convrot|ConvRot/) return "MCovRot"
        if (s ~ /mi_wr|Mi_Wr|miwr|MiDump|midump/) return "MI_MP"
        return "other"
    }
    /^ +[0-9.]+%/ {
        share = $1; sub(/%/, "", share)
        name = $0; sub(/^ +[0-9.]+% +\[[^]]*\] +/, "", name)
        sum[stage(name)] += share
    }
    END {
        printf "%-18s %8s %7s\n", "stage", "seconds", "share"
        for (s in sum) printf "%-18s %8.3f %6.1f%%\n", s, total * sum[s] / 100, sum[s] | "sort -k2 -g -r"
        close("sort -k2 -g -r")
        printf "%-18s %8.3f\n", "whole run", total
    }'
