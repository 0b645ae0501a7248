#!/usr/bin/env bash
# Installs the Debian packages the build needs, when some are missing.
# Usage: scripts/deps.sh [play|test|web]
# web: the browser build and its test (Debian's emscripten, Chromium, fonttools, the sources).
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config
          libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
          libbox2d-dev libpugixml-dev nlohmann-json3-dev libcli11-dev libsqlite3-dev libstb-dev libfontconfig-dev fonts-vlgothic
          libcpp-httplib-dev libssl-dev libpq-dev zlib1g-dev libbrotli-dev  # sushi-server
          libcurl4-openssl-dev fonts-noto-core fonts-noto-cjk)  # the online service's client; names in every script
if [[ "${1:-play}" == "test" ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang-format-14 jq  # jq reads the bot runs' traces
            postgresql)  # the server tests start a PostgreSQL of their own
  packages+=(xvfb xauth)  # a display for bench/window_figures.sh
fi
if [[ "${1:-play}" == "web" ]]; then
  packages+=(emscripten chromium dpkg-dev fonttools vorbis-tools nodejs tcl brotli)  # tcl: sqlite3.c is generated; brotli: the page precompressed
  # npm comes with some builds of nodejs; Debian's own is a package of its own.
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "This needs root: $*" >&2
    exit 1
  fi
}

# The web libraries are built from Debian's source packages, which need deb-src lines.
if [[ "${1:-play}" == "web" ]] && ! apt-get source --print-uris -qq libsdl2 2>/dev/null | grep -q '\.dsc'; then
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "Adding deb-src lines for $suite (for apt-get source)"
  as_root tee /etc/apt/sources.list.d/sushi-counter-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  as_root apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "These Debian packages are needed but missing: ${missing[*]}" >&2
  echo "Install them as root (apt-get install ...) or install sudo, then run this again." >&2
  exit 1
fi
