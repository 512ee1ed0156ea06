#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and fuzzes with.
# Idempotent: when everything is present it neither updates nor installs.
set -euo pipefail

packages=(
  build-essential g++ cmake pkg-config git perl
  libgtest-dev libgmock-dev
  libsimpleini-dev libtinyxml2-dev libraw-dev libraw-bin nettle-dev
  clang libclang-rt-14-dev libomp-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
