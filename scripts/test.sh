#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Usage: scripts/test.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
build=${1:-build}
shift || true
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DMARQ_BUILD_TESTS=ON -DMARQ_WERROR="${MARQ_WERROR:-OFF}" "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300
