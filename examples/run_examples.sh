#!/usr/bin/env bash
# examples/run_examples.sh PIPELINE_SIM PIPELINE_SIM_V1 DIRECTORY
# Makes the example input and runs the three bundled example configurations, each in a
# directory of its own (a run replaces the files of another run in its directory: the
# memory dumps, the state files and the debug files have one name in every run):
#   DIRECTORY             pipeline_sim on example.ini, with the report
#   DIRECTORY/calibrated  pipeline_sim on example_calibrated.ini
#   DIRECTORY/v1          pipeline_sim_v1 on example_v1.ini, with the report
# example_calibrated.ini names its calibration file relative to DIRECTORY/calibrated as
# scripts/run_example.sh makes it (build/example/calibrated).
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: run_examples.sh PIPELINE_SIM PIPELINE_SIM_V1 DIRECTORY" >&2
  exit 2
fi
examples=$(cd "$(dirname "$0")" && pwd)
sim=$(realpath "$1")
sim_v1=$(realpath "$2")
work=$3
mkdir -p "$work/calibrated" "$work/v1"
work=$(cd "$work" && pwd)
# run DIRECTORY PROGRAM CONFIGURATION [OPTION]: one run on its own copy of the input.
run() {
  local directory=$1 program=$2 configuration=$3
  shift 3
  (cd "$directory" && perl "$examples/make_example_input.pl" && "$program" -pf "$examples/$configuration" "$@")
}
run "$work" "$sim" example.ini -rpt
run "$work/calibrated" "$sim" example_calibrated.ini
run "$work/v1" "$sim_v1" example_v1.ini -rpt
