#!/usr/bin/env bash
# awb_bench.sh [FRAMES]   times the white-balance firmware (awbDriver) per adapted frame on
# the sample calibration at 1920x1080 with gains, colour correction and lens shading on
# (the lens-shading tables go through their data ports every frame), in the release build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target awb_bench -j 3 >/dev/null
"$build/tests/calib/firmware/awb_bench" "${1:-200}"
