#!/usr/bin/env bash
# Starts a program on the current display and succeeds once a visible window
# with exactly the given title appears; fails if the program exits first or
# nothing shows within the time limit. The program is killed either way.
# With --wm-class, the window's WM_CLASS (instance or class) must also be
# NAME, as a desktop entry's StartupWMClass promises to the dock.
#
#   tests/packaging/window_appears.sh [--wm-class NAME] SECONDS TITLE PROGRAM [ARGUMENT...]
set -euo pipefail

wm_class="" check_class=0
if [[ ${1:-} == --wm-class ]]; then
  wm_class=${2:-} check_class=1
  # An empty name would match nothing a dock could use; say so rather than pass.
  [[ -n $wm_class ]] || { echo "$0: --wm-class needs a name" >&2; exit 2; }
  shift 2
fi
if [[ $# -lt 3 ]]; then
  echo "usage: $0 [--wm-class NAME] SECONDS TITLE PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
limit=$1 title=$2
shift 2

log=$(mktemp)
"$@" >"$log" 2>&1 &
program=$!
cleanup() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

# xdotool matches a regular expression; anchor it so a longer title does not count.
pattern="^$(sed 's/[][\.*^$(){}+?|]/\\&/g' <<<"$title")\$"
deadline=$((SECONDS + limit))
while ((SECONDS < deadline)); do
  windows=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null || true)
  window=${windows%%$'\n'*}
  if [[ -n $window ]]; then
    echo "window \"$title\" is shown"
    ((check_class)) || exit 0
    # WM_CLASS(STRING) = "instance", "class"; docks match either to StartupWMClass.
    classes=$(xprop -id "$window" WM_CLASS)
    if grep -Fq "\"$wm_class\"" <<<"$classes"; then
      echo "its $classes"
      exit 0
    fi
    echo "its $classes, not \"$wm_class\"" >&2
    exit 1
  fi
  if ! kill -0 "$program" 2>/dev/null; then
    status=0
    wait "$program" || status=$?
    echo "$1 exited with status $status before showing a window \"$title\"; its output:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.25
done
echo "no visible window \"$title\" within ${limit} s; output of $1:" >&2
cat "$log" >&2
exit 1
