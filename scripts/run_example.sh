#!/usr/bin/env bash
# Sets up the machine, builds the two programs (Release, no tests: scripts/test.sh
# builds and runs those) and runs both on the bundled example: pipeline_sim on
# example.ini and example_calibrated.ini in build/example/, pipeline_sim_v1 on
# example_v1.ini in build/example/v1/ (the two programs write the same file names).
#   JOBS   parallel compile jobs (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target pipeline_sim pipeline_sim_v1
sim="$build/source/driver/pipeline_sim"
sim_v1="$build/source/driver_v1/pipeline_sim_v1"
work="$root/build/example"
mkdir -p "$work/v1"
cd "$work"
perl "$root/examples/make_example_input.pl"
"$sim" -pf "$root/examples/example.ini" -rpt
# The second configuration reads the sample calibration relative to this directory.
"$sim" -pf "$root/examples/example_calibrated.ini"
cd "$work/v1"
perl "$root/examples/make_example_input.pl"
"$sim_v1" -pf "$root/examples/example_v1.ini" -rpt
echo "run_example: outputs of pipeline_sim are in $work, of pipeline_sim_v1 in $work/v1"
ls -l "$work"
