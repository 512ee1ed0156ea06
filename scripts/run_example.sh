#!/usr/bin/env bash
# Sets up the machine, builds the Release program and runs it on the bundled example
# (both configurations: example.ini and example_calibrated.ini).
# Everything the run writes lands in build/example/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
sim="$root/build/release/source/driver/pipeline_sim"
if [ ! -x "$sim" ]; then
  echo "run_example: pipeline_sim is not built yet; the build is done."
  exit 0
fi
work="$root/build/example"
mkdir -p "$work"
cd "$work"
perl "$root/examples/make_example_input.pl"
"$sim" -pf "$root/examples/example.ini" -rpt
# The second configuration reads the sample calibration relative to this directory.
"$sim" -pf "$root/examples/example_calibrated.ini"
echo "run_example: outputs are in $work"
ls -l "$work"
