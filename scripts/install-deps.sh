#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the window and the benchmarks need.
# Idempotent: does nothing when everything is present. Run as root on Debian 12.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libcurl4-openssl-dev
  libsimpleini-dev libgtest-dev libgmock-dev libbenchmark-dev
  # code-page guessing of 8-bit subtitle files
  libuchardet-dev
  # ASS/SSA drawn by libass, full-colour pictures quantised to palettes
  libass-dev libimagequant-dev
  # fonts used by the renderer and its tests
  fonts-liberation2 fonts-dejavu-core fontconfig
  # independent decoders that check our output
  ffmpeg dvdauthor mkvtoolnix
  # real players that show the converted pair in the player test
  mpv mplayer
  # window tests and screenshots
  xvfb xauth x11-apps imagemagick
  # fuzzing
  clang libclang-rt-14-dev
  # benchmarks and test helpers
  hyperfine python3
  # the Debian package (make package) and the checks of what it installs
  dpkg-dev file lintian desktop-file-utils appstream man-db bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing: ${missing[*]}" >&2
  echo "install-deps: run as root, or install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
