#!/usr/bin/env bash
# Builds the game and plays it against the local game server: the server starts on a free port of
# 127.0.0.1 with its players kept in ~/.local/share/marquetto-server, the desktop runner opens its
# window on it, and the server stops when the game exits. Extra arguments go to the runner
# (for example --size 1024x768, or --screenshot shot.png --frames 120).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${MARQ_PLAY_BUILD:-build}  # the build folder (default build)
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target marquetto_desktop marq_server marq_assets

data="${HOME}/.local/share/marquetto-server"
mkdir -p "$data"
out=$(mktemp)
"$build/server/marq_server" --port 0 --data "$data" --assets "$build/assets" >"$out" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$out"' EXIT

port=
for _ in $(seq 100); do
  line=$(head -n 1 "$out")
  case "$line" in
    "listening on 127.0.0.1:"*) port=${line#listening on 127.0.0.1:}; break ;;
  esac
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "play: the local game server did not start" >&2
  exit 1
fi

echo "play: local game server on 127.0.0.1:$port"
"$build/desktop/marquetto" --server "http://127.0.0.1:$port/marquetto/v54a2/core/" "$@"
