#!/usr/bin/env bash
# build.sh KIND   configures and builds build/KIND, KIND = release | asan
#   JOBS   parallel compile jobs (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIPELINE_SANITIZE=ON) ;;
  *) echo "usage: build.sh release|asan" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
cmake -S "$root" -B "$root/build/$kind" "${flags[@]}" >/dev/null
cmake --build "$root/build/$kind" -j "$jobs"
