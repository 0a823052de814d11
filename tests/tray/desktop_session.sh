#!/bin/bash
# Runs a command inside its own X server and D-Bus session bus, as the desktop
# tests need. Xvfb picks a free display itself (-displayfd), so several of
# these can run at once.
set -u

workdir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$workdir"' EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$workdir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if ! [ -s "$workdir/display" ]; then
  echo "desktop_session.sh: Xvfb did not start" >&2
  cat "$workdir/xvfb.log" >&2
  exit 1
fi

display=$(head -n 1 "$workdir/display")
export DISPLAY=":$display"
export GDK_BACKEND=x11
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY
dbus-run-session -- "$@"
