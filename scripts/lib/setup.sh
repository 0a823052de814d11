# Shared by scripts/run and scripts/test: installs what is missing and builds.
# Source it; it defines functions only.

repo_root() { cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd; }

# Debian packages for building, running and testing.
debian_packages=(
  build-essential cmake pkg-config python3 nodejs npm
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libayatana-appindicator3-1 libx11-dev libsecret-1-dev
  libcurl4-openssl-dev libssl-dev openssl ca-certificates libsimdjson-dev nlohmann-json3-dev libicu-dev
  libglib2.0-dev libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools webkit2gtk-driver
  openbox xclip xdotool wmctrl x11-utils imagemagick python3-gi gir1.2-glib-2.0 gir1.2-atspi-2.0 at-spi2-core procps
  desktop-file-utils appstream faketime
)

install_missing_packages() {
  local missing=()
  for package in "${debian_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  # A newer Node.js than Debian's may already be installed without the Debian package.
  if command -v node >/dev/null && command -v npm >/dev/null; then
    missing=("${missing[@]/#nodejs/}")
    missing=("${missing[@]/#npm/}")
  fi
  local wanted=()
  for package in "${missing[@]}"; do [ -n "$package" ] && wanted+=("$package"); done
  [ ${#wanted[@]} -eq 0 ] && return 0
  echo "Installing: ${wanted[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${wanted[@]}"
}

install_page_dependencies() {
  "$1/scripts/lib/page-dependencies" "$1/page"
}

# build DIR [cmake options...]
build() {
  local dir="$1"; shift
  cmake -S "$(repo_root)" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
