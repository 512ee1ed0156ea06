#!/usr/bin/env bash
# v3am_bench.sh   times the 3A stage ("3AM") with V3AM_enable on a 1920x1080 frame in the
# release build: block statistics, both sample files, firmware and gain simulation, three
# frames (milliseconds each, on stderr). Runs in a scratch directory, where the sample files
# land; the stage's console trace is dropped. A frame should stay under 500 ms.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target v3am_bench -j 3 >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$build/tests/isp_core/v3am/v3am_bench" >/dev/null
