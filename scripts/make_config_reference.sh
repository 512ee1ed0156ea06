#!/usr/bin/env bash
# Regenerates docs/configuration.md from the configuration catalogue
# (source/driver/config_catalogue.cpp): builds the generator in build/release and
# writes its output. Run it after changing the catalogue; a test compares the two.
#   JOBS   parallel compile jobs (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target make_config_reference -j "${JOBS:-$(nproc)}"
mkdir -p "$root/docs"
"$build/source/driver/make_config_reference" > "$root/docs/configuration.md.partial"
mv "$root/docs/configuration.md.partial" "$root/docs/configuration.md"
echo "make_config_reference: wrote docs/configuration.md"
