#!/usr/bin/env bash
# Inside a virtual display and a session bus (see tests/e2e/run): starts a
# keyring and a window manager of this run's own, then runs its arguments.
set -euo pipefail

export HOME="$(mktemp -d)"
export XDG_DATA_HOME="$HOME/.local/share" XDG_RUNTIME_DIR="$HOME/runtime"
mkdir -p "$XDG_DATA_HOME/keyrings" "$HOME/.cache" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'pw' | gnome-keyring-daemon --replace --unlock --components=secrets --foreground >/dev/null 2>&1 &
keyring=$!
openbox >/dev/null 2>&1 &
window_manager=$!
cleanup() {
  kill "$keyring" "$window_manager" 2>/dev/null || true
  rm -rf "$HOME"
}
trap cleanup EXIT
sleep 1.5

"$@"
