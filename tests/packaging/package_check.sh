#!/usr/bin/env bash
# Builds the Debian package of a built tree into a temporary directory, so the
# check never looks at a stale package, and checks it with deb_check.sh.
#
#   tests/packaging/package_check.sh BUILD_DIR
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! (cd "$build" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
shopt -s nullglob
packages=("$work"/*.deb)
if [[ ${#packages[@]} -ne 1 ]]; then
  echo "cpack made ${#packages[@]} packages, not one:" >&2
  cat "$work/cpack.log" >&2
  exit 1
fi
"$here/deb_check.sh" "${packages[0]}"
