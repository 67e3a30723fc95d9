#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the benchmarks need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev lld ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libboost-filesystem-dev
  libssl-dev libexpat1-dev zlib1g-dev liblzma-dev
  python3 libxml2-utils coreutils xz-utils strace
  libcairo2-dev libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core libx11-dev xvfb xdotool imagemagick
  python3-fonttools
  libcurl4-openssl-dev curl 7zip libmspack-dev gcab liblua5.3-dev lua5.3
  libjpeg-dev libjpeg-turbo-progs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing ${missing[*]}; run as root to install" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
