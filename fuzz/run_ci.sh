#!/usr/bin/env bash
# fuzz/run_ci.sh [TARGET...]
# Builds the libFuzzer targets with clang (-fsanitize=fuzzer,address,undefined) in build/fuzz
# and fuzzes each for a bounded time; fails on any crash, leak, timeout or sanitizer report.
# The targets are the ones fuzz/CMakeLists.txt declares (all of them when none is named).
#   FUZZ_SECONDS   time per target (default 60); FUZZ_SECONDS=1800 fuzz/run_ci.sh NAME hunts longer
#   FUZZ_PARALLEL  targets fuzzed at the same time (default 2, one per core of a CI machine)
#   FUZZ_BUILD_DIR build folder (default build/fuzz)
#   JOBS           parallel compile jobs of the fuzz build (default: the cores, at most 4)
#   FUZZ_MAX_FRAME_KB largest frame the loader targets load, in KiB (default 64; 0: no cap,
#                  every frame the loaders accept, up to their 128 MiB, is loaded)
# New inputs libFuzzer finds stay in build/fuzz/corpus/NAME and are used again by the next run;
# a crashing input is written to build/fuzz/artifacts/NAME/ and its log to build/fuzz/logs/.
#
# Memory: -rss_limit_mb catches growth (a leak that stays reachable, a runaway loop) and
# -malloc_limit_mb any single allocation above 512 MiB. The loaders' largest legitimate
# buffer is a 128 MiB frame (134 MB; LibRaw holds the stored image once more), well below
# both, so a hostile header that asks for such a frame is not reported; leaks are found by
# LeakSanitizer after every input whatever their size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-60}
parallel=${FUZZ_PARALLEL:-2}
cores=$(nproc)
jobs=${JOBS:-$(( cores < 4 ? cores : 4 ))}

instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
instrument+=" -fno-omit-frame-pointer -g"
cmake_args=(-DCMAKE_CXX_COMPILER=clang++ -DPIPELINE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
            "-DCMAKE_CXX_FLAGS=$instrument")

# The root project needs OpenMP. clang's own runtime comes with Debian's libomp-14-dev; when
# it is missing, let clang use GCC's libgomp so the project still configures.
omp_probe='#include <omp.h>
int main() { return omp_get_max_threads() > 0 ? 0 : 1; }'
if ! printf '%s\n' "$omp_probe" | clang++ -fopenmp -x c++ - -o /dev/null >/dev/null 2>&1; then
  echo "run_ci: clang has no OpenMP runtime (Debian package libomp-14-dev); using GCC's libgomp"
  cmake_args+=(-DOpenMP_CXX_FLAGS=-fopenmp=libgomp -DOpenMP_CXX_LIB_NAMES=gomp
               "-DOpenMP_gomp_LIBRARY=$(g++ -print-file-name=libgomp.so)")
fi

echo "=== fuzz: configure $build"
mkdir -p "$build"
cmake -S "$root" -B "$build" "${cmake_args[@]}" >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log"; exit 1; }

manifest=$build/fuzz/fuzz_targets.txt
names=() exes=() dicts=() seeds=()
while IFS='|' read -r name exe dict seed_list; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ]; then
    case " $* " in *" $name "*) ;; *) continue ;; esac
  fi
  names+=("$name") exes+=("$exe") dicts+=("$dict") seeds+=("$seed_list")
done <"$manifest"
if [ ${#names[@]} -eq 0 ]; then
  echo "run_ci: no fuzz target to run${*:+ (asked for: $*)}" >&2
  exit 1
fi

echo "=== fuzz: build ${names[*]}"
cmake --build "$build" -j "$jobs" --target "${names[@]}"

mkdir -p "$build/logs"

# Fuzzes target $1 (an index) and leaves its exit status in logs/NAME.status.
fuzz_target() {
  local i=$1 name=${names[$1]}
  local corpus=$build/corpus/$name artifacts=$build/artifacts/$name log=$build/logs/$name.log
  mkdir -p "$corpus" "$artifacts"
  local seed_dirs
  IFS=',' read -r -a seed_dirs <<<"${seeds[$i]}"
  local args=(-max_total_time="$seconds" -max_len=65536 -timeout=30 -rss_limit_mb=2048
              -malloc_limit_mb=512 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -n "${dicts[$i]}" ] && args+=(-dict="${dicts[$i]}")
  local status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "${exes[$i]}" "${args[@]}" "$corpus" "${seed_dirs[@]}" >"$log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$name.status"
}

echo "=== fuzz: ${names[*]} for ${seconds}s each, $parallel at a time"
running=0
for i in "${!names[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  rm -f "$build/logs/${names[$i]}.status"
  fuzz_target "$i" &
  running=$((running + 1))
done
wait

failed=()
for i in "${!names[@]}"; do
  name=${names[$i]}
  log=$build/logs/$name.log
  status=$(cat "$build/logs/$name.status" 2>/dev/null || echo 1)
  # Any sanitizer line is a finding, even one that did not end the run.
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    [ "$status" -ne 0 ] || status=1
  fi
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
  execs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name FAILED (status $status); log $log, inputs in $build/artifacts/$name"
    tail -n 60 "$log"
    failed+=("$name")
  else
    echo "fuzz: $name ok: ${execs:-?} executions; ${done_line:-no final line}"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#names[@]} target(s) ran ${seconds}s each without a finding"
