#!/usr/bin/env bash
# Installs a built tree into a fresh prefix and checks it as a desktop would
# meet it: exactly the expected files, icons of the sizes their folders claim,
# a desktop entry that starts the installed executable, AppStream metadata
# that points at that entry, both validators, and the installed program
# opening its window on a virtual display.
#
#   tests/packaging/install_check.sh BUILD_DIR
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
support=$here/../support
app_id=com.quendal.velmora-clients
product_name="Velmora Clients"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A /usr prefix under a private root, so validate-tree sees the usual layout.
root=$work/root
prefix=$root/usr
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
declare -A icon_sizes=([32x32]=32 [128x128]=128 [256x256]=256)

# Only the application: the automation build and the test tools stay out.
expected=(bin/velmora-clients "${desktop#"$prefix"/}" "${metainfo#"$prefix"/}" share/doc/velmora-clients/copyright)
for size in "${!icon_sizes[@]}"; do
  expected+=("share/icons/hicolor/$size/apps/$app_id.png")
done
if ! difference=$(diff <(printf '%s\n' "${expected[@]}" | sort) \
                       <(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)); then
  fail "installed files differ from the expected ones (< missing, > unexpected):"$'\n'"$difference"
fi

png_size() {  # width x height from the IHDR chunk
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*2^24 + $2*2^16 + $3*2^8 + $4, $5*2^24 + $6*2^16 + $7*2^8 + $8 }'
}
for size in "${!icon_sizes[@]}"; do
  icon=$prefix/share/icons/hicolor/$size/apps/$app_id.png
  [[ -f $icon ]] || continue
  pixels=${icon_sizes[$size]}
  actual=$(png_size "$icon")
  [[ $actual == "${pixels}x${pixels}" ]] || fail "$icon is $actual, not ${pixels}x${pixels}"
done

desktop_key() {  # KEY: its value in the [Desktop Entry] group
  awk -v key="$1" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$desktop"
}
metainfo_text() {  # XPATH: the text of the first match
  python3 - "$metainfo" "$1" <<'PY'
import sys
import xml.etree.ElementTree as ElementTree
found = ElementTree.parse(sys.argv[1]).getroot().find(sys.argv[2])
print("" if found is None else (found.text or "").strip())
PY
}

if [[ -f $desktop ]]; then
  [[ $(desktop_key Name) == "$product_name" ]] || fail "desktop entry Name is \"$(desktop_key Name)\""
  [[ $(desktop_key Icon) == "$app_id" ]] || fail "desktop entry Icon is \"$(desktop_key Icon)\""
  exec_line=$(desktop_key Exec)
  read -r program _ <<<"$exec_line"
  [[ $program == velmora-clients ]] || fail "desktop entry Exec is \"$exec_line\""
  [[ -f $prefix/bin/$program && -x $prefix/bin/$program ]] \
    || fail "desktop entry Exec names \"$program\", which is not an executable in $prefix/bin"
  # Docks match a window to the entry by its X11 WM_CLASS or its Wayland app id;
  # the program names both after the identifier, and so is the entry named.
  [[ $(desktop_key StartupWMClass) == "$app_id" ]] \
    || fail "desktop entry StartupWMClass is \"$(desktop_key StartupWMClass)\", not \"$app_id\""
  if ! output=$(desktop-file-validate "$desktop" 2>&1) || [[ -n $output ]]; then
    fail "desktop-file-validate:"$'\n'"$output"
  fi
fi

if [[ -f $metainfo ]]; then
  [[ $(metainfo_text id) == "$app_id" ]] || fail "metainfo id is \"$(metainfo_text id)\""
  [[ $(metainfo_text "launchable[@type='desktop-id']") == "$app_id.desktop" ]] \
    || fail "metainfo launchable is \"$(metainfo_text "launchable[@type='desktop-id']")\""
  [[ $(metainfo_text provides/binary) == velmora-clients ]] \
    || fail "metainfo provides binary \"$(metainfo_text provides/binary)\""
  [[ $(head -n 1 "$here/../../LICENSE") == "MIT License" && $(metainfo_text project_license) == MIT ]] \
    || fail "metainfo project_license is \"$(metainfo_text project_license)\"; LICENSE is \"$(head -n 1 "$here/../../LICENSE")\""
  output=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate:"$'\n'"$output"
  # The whole tree: the launchable's desktop entry and the icons are found.
  output=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "appstreamcli validate-tree:"$'\n'"$output"
fi

if [[ -x $prefix/bin/velmora-clients ]]; then
  # A bus that activates nothing and a throw-away home keep the user's desktop out.
  "$support/desktop-session" --display -- \
    "$here/window_appears.sh" --wm-class "$(desktop_key StartupWMClass)" 20 "$product_name" "$prefix/bin/velmora-clients" \
    || fail "the installed program's window (see above)"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed tree and desktop integration are in order"
