#!/usr/bin/env bash
# Checks a built Debian package: its control fields, that Depends names the
# libraries the program needs at run time (including the tray's indicator
# library, which it opens with dlopen), that it holds exactly the
# application's files, and that apt can resolve it on a system with nothing
# installed (needs the package lists of apt-get update; skipped without them).
#
#   tests/packaging/deb_check.sh PACKAGE.deb
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 PACKAGE.deb" >&2
  exit 2
fi
deb=$1
app_id=com.quendal.velmora-clients
license_file=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/LICENSE

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

field() { dpkg-deb --field "$deb" "$1"; }

declare -A fields=(
  [Package]=velmora-clients
  [Version]=0.1.0
  [Architecture]=$(dpkg --print-architecture)
  [Section]=net
)
for name in "${!fields[@]}"; do
  [[ $(field "$name") == "${fields[$name]}" ]] || fail "$name is \"$(field "$name")\", not \"${fields[$name]}\""
done
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
synopsis=$(field Description | sed -n 1p)
[[ $synopsis == "Velmora client browser with favorites and system tray" ]] \
  || fail "Description starts with \"$synopsis\""

# One alternative group per line, versions dropped: "libfoo | libbar".
relation_groups() {
  field "$1" | tr ',' '\n' | sed -E 's/\([^)]*\)//g; s/[[:space:]]+/ /g; s/^ //; s/ $//'
}
depends=$(relation_groups Depends)
required=(
  'libayatana-appindicator3-1 \| libappindicator3-1'
  'libgtk-3-0'
  'libwebkit2gtk-4\.1-0'
  'libsecret-1-0'
  'libcurl4'
  'libicu[0-9]+'
  'libglib2\.0-0'
)
for pattern in "${required[@]}"; do
  grep -Eqx "$pattern" <<<"$depends" || fail "Depends has no \"$pattern\"; it is: $(field Depends)"
done
grep -Eq '^gnome-keyring( |$)' <<<"$(relation_groups Recommends)" \
  || fail "Recommends has no gnome-keyring; it is: $(field Recommends)"

copyright=./usr/share/doc/velmora-clients/copyright
expected=(
  ./usr/bin/velmora-clients
  "$copyright"
  "./usr/share/applications/$app_id.desktop"
  "./usr/share/metainfo/$app_id.metainfo.xml"
)
for size in 32x32 128x128 256x256; do
  expected+=("./usr/share/icons/hicolor/$size/apps/$app_id.png")
done
if ! difference=$(diff <(printf '%s\n' "${expected[@]}" | sort) \
                       <(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)); then
  fail "package files differ from the expected ones (< missing, > unexpected):"$'\n'"$difference"
fi

# The copyright file in Debian's machine-readable format, saying what LICENSE says.
copyright_text=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "$copyright" 2>/dev/null || true)
copyright_field() {  # NAME: the first line of the field in the Files paragraph
  awk -v name="$1" '/^Files:/ { files = 1 } files && index($0, name ": ") == 1 { print substr($0, length(name) + 3); exit }' \
    <<<"$copyright_text"
}
license_holder=$(sed -nE 's/^Copyright \(c\) (.+)$/\1/p' "$license_file")
if [[ -z $copyright_text ]]; then
  fail "the package has no $copyright"
else
  [[ $(head -n 1 <<<"$copyright_text") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] \
    || fail "$copyright is not in the machine-readable format"
  [[ $(copyright_field Files) == "*" ]] || fail "$copyright does not cover every file"
  [[ $(copyright_field Copyright) == "$license_holder" ]] \
    || fail "$copyright names \"$(copyright_field Copyright)\", LICENSE \"$license_holder\""
  # Expat is Debian's name for the MIT License.
  [[ $(head -n 1 "$license_file") == "MIT License" && $(copyright_field License) == Expat ]] \
    || fail "$copyright has License \"$(copyright_field License)\"; LICENSE is \"$(head -n 1 "$license_file")\""
  # The license text: the field's continuation lines, one space in, " ." for a blank line.
  granted=$(awk '/^License:/ { on = 1; next } on && /^ / { print; next } on { exit }' <<<"$copyright_text" \
              | sed -E 's/^ //; s/^\.$//')
  permission=$(sed -n '/^Permission is hereby granted/,$p' "$license_file")
  [[ -n $permission && $granted == "$permission" ]] \
    || fail "the license text of $copyright differs from LICENSE:"$'\n'"$(diff <(echo "$permission") <(echo "$granted"))"
fi

if [[ -n $(apt-get indextargets 'Created-By: Packages' 2>/dev/null) ]]; then
  # An empty dpkg status: every dependency must come from the configured archive.
  nothing_installed=$(mktemp)
  trap 'rm -f "$nothing_installed"' EXIT
  if ! output=$(apt-get --simulate -o Dir::State::status="$nothing_installed" \
                  install "$(realpath "$deb")" 2>&1); then
    fail "apt cannot resolve the package on an empty system:"$'\n'"$(tail -n 20 <<<"$output")"
  fi
else
  echo "note: no apt package lists, so the install simulation was skipped" >&2
fi

if ((failures > 0)); then
  echo "$failures check(s) failed for $deb" >&2
  exit 1
fi
echo "$deb is in order"
