#!/usr/bin/env bash
# Builds the game and plays it against the local game server: the server starts on a free port of
# 127.0.0.1 with its players kept in ~/.local/share/marquetto-server, the desktop runner opens its
# window on it, and the server stops when the game exits. Stopping the script (Ctrl-C, a signal)
# stops both. Extra arguments go to the runner (for example --size 1024x768, or
# --screenshot shot.png --frames 120, which also works without a display).
# MARQ_PLAY_BUILD names the build folder (default build); MARQ_PLAY_PREBUILT=1 plays what is in it
# without setting up or building.
set -euo pipefail
cd "$(dirname "$0")/.."

# True when the arguments need no window: a screenshot, or only the help or version text.
runs_without_display() {
  local arg
  for arg in "$@"; do
    case "$arg" in --screenshot | --screenshot=* | --help | -h | --version) return 0 ;; esac
  done
  return 1
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ] &&
  ! runs_without_display "$@"; then
  cat >&2 <<'TEXT'
play: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the game's window could not be seen.
play: Without a display the game can still be played for screenshots: it runs N frames, writes the
play: last one as a PNG and exits, for example
play:     bash scripts/play.sh --screenshot shot.png --frames 120
play: (SDL_VIDEODRIVER=dummy makes SDL draw without any display at all.)
TEXT
  exit 1
fi

build=${MARQ_PLAY_BUILD:-build}
if [ "${MARQ_PLAY_PREBUILT:-0}" != 1 ]; then
  bash scripts/setup.sh play
  # A fresh build folder is made without the test suite, which the play set-up does not install.
  configure=()
  [ -f "$build/CMakeCache.txt" ] || configure=(-DMARQ_BUILD_TESTS=OFF)
  cmake -S . -B "$build" -G Ninja "${configure[@]}" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target marquetto_desktop marq_server marq_assets
fi

data="${HOME}/.local/share/marquetto-server"
mkdir -p "$data"
out=$(mktemp)
server=
runner=

# Asks a process to stop and waits for it; after five seconds it is killed.
stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
trap 'stop "$runner"; stop "$server"; rm -f "$out"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

"$build/server/marq_server" --port 0 --data "$data" --assets "$build/assets" >"$out" &
server=$!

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
# In the background, so a signal to this script reaches its trap at once, not when the game ends.
"$build/desktop/marquetto" --server "http://127.0.0.1:$port/marquetto/v54a2/core/" "$@" &
runner=$!
status=0
wait "$runner" || status=$?
runner=
exit "$status"
