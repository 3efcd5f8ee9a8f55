#!/usr/bin/env bash
# Installs the Debian packages of one set, Debian 12, as root; idempotent (does nothing when all
# are present).
#   install-deps.sh build   what building and running the two programs need (make demo)
#   install-deps.sh [all]   that and everything the tests, the benchmarks, fuzzing and the
#                           package need (make test, CI)
#   install-deps.sh --list SET   prints the set's packages, one a line, and installs nothing
set -euo pipefail

build_packages=(
  # build
  cmake ninja-build g++ ccache pkg-config qt6-base-dev libgl-dev libcurl4-openssl-dev libsimpleini-dev
  # code-page guessing of 8-bit subtitle files
  libuchardet-dev
  # ASS/SSA drawn by libass, full-colour pictures quantised to palettes
  libass-dev libimagequant-dev
  # the film's frame rate, frame and black bars (ffprobe, ffmpeg) and muxing into it (mkvmerge),
  # run by the programs themselves for --video, --place picture and --mux-into
  ffmpeg mkvtoolnix
  # fonts used by the renderer, and fonts for the world's scripts (CJK in a small fallback face)
  fonts-liberation2 fonts-dejavu-core fontconfig libfontconfig-dev fonts-noto-core fonts-droid-fallback
)
test_packages=(
  # the tests and benchmarks themselves
  libgtest-dev libgmock-dev libbenchmark-dev
  # independent decoders that check our output (FFmpeg and MKVToolNix come with the build set)
  dvdauthor
  # real players that show the converted pair in the player test
  mpv mplayer
  # window tests and screenshots
  xvfb xauth x11-apps x11-utils imagemagick
  # a real window manager and its remote controls for the placement test
  openbox wmctrl xdotool
  # fuzzing
  clang libclang-rt-14-dev
  # benchmarks and test helpers
  hyperfine python3
  # the Debian package (make package) and the checks of what it installs
  dpkg-dev file lintian desktop-file-utils appstream man-db bash-completion
)

list=false
if [ "${1:-}" = "--list" ]; then
  list=true
  shift
fi
case "${1:-all}" in
build) packages=("${build_packages[@]}") ;;
all) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
*)
  echo "install-deps: unknown set '$1'; the sets are build and all" >&2
  exit 2
  ;;
esac
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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
