#!/usr/bin/env bash
# Sets up the machine, builds the two programs (Release, no tests: scripts/test.sh
# builds and runs those) and runs them on the bundled example (examples/run_examples.sh),
# each configuration in a directory of its own: pipeline_sim on example.ini in
# build/example/ and on example_calibrated.ini in build/example/calibrated/,
# pipeline_sim_v1 on example_v1.ini in build/example/v1/.
#   JOBS   parallel compile jobs (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target pipeline_sim pipeline_sim_v1
work="$root/build/example"
"$root/examples/run_examples.sh" "$build/source/driver/pipeline_sim" "$build/source/driver_v1/pipeline_sim_v1" "$work"
echo "run_example: pipeline_sim wrote in $work (example.ini) and $work/calibrated" \
     "(example_calibrated.ini), pipeline_sim_v1 in $work/v1 (example_v1.ini)"
ls -l "$work"
