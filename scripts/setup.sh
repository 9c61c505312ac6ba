#!/usr/bin/env bash
# Installs, only when missing, the Debian packages a command needs.
# Usage: scripts/setup.sh [play|test]
#   play: what building and playing the game against the local game server needs
#   test (the default): that, and what the test suite, the benchmarks and CI's checks need
set -euo pipefail

# The compiler and build tools, the engine's and the game's libraries, the desktop runner's
# window, sound and command line, the local game server, and the asset generator (Python with
# PIL, whose FreeType draws the DejaVu fonts into pictures; sox and lame for the sounds).
play_packages=(
  g++ cmake ninja-build pkg-config
  libjsoncpp-dev libcurl4-openssl-dev libminizip-dev zlib1g-dev libbox2d-dev
  libpng-dev libjpeg-dev libpugixml-dev
  libsdl2-dev libsdl2-mixer-dev libcli11-dev libcpp-httplib-dev libsqlite3-dev
  python3 python3-pil fonts-dejavu-core sox lame
)
# Google Test and Benchmark; zip, unzip, openssl and curl, which tests and benchmarks call; the
# TLS test server's library; the JDK for the Java bridge's tests; the format check and Clang.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip openssl curl libssl-dev
  openjdk-17-jdk-headless clang-format-14 clang-14
)

case "${1:-test}" in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [play|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
