#!/usr/bin/env bash
# Installs, only when missing, every Debian package the project builds, tests and runs with.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libjsoncpp-dev libcurl4-openssl-dev libminizip-dev zlib1g-dev libbox2d-dev
  libpng-dev libjpeg-dev libpugixml-dev libfreetype-dev fonts-dejavu-core
  libsdl2-dev libsdl2-mixer-dev libcli11-dev libcpp-httplib-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip sox lame python3 python3-pil openssl libssl-dev
  openjdk-17-jdk-headless clang-format-14
)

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
