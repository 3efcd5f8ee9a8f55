#!/usr/bin/env bash
# Unpacks the Debian package with dpkg-deb -x into a temporary folder, checks that every installed
# file is there and that the dependencies were read from the shared libraries, then converts a
# SubRip file with the unpacked quillcraft-cli. Exit 77 when dpkg-deb or the package is missing.
# usage: PackageTest.sh PACKAGE-FOLDER SUBRIP-FILE
set -euo pipefail
folder=$1
subrip=$2
if ! command -v dpkg-deb >/dev/null; then
  echo "skipped: dpkg-deb is not installed"
  exit 77
fi
packages=("$folder"/quillcraft_*.deb)
if [ ! -f "${packages[0]}" ]; then
  echo "skipped: no package in $folder (the package_build test makes it)"
  exit 77
fi
package=${packages[0]}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$package" "$work/root"

failures=0
Fail() {
  echo "$*"
  failures=$((failures + 1))
}

for file in \
  usr/bin/quillcraft \
  usr/bin/quillcraft-cli \
  usr/share/applications/org.example.quillcraft.desktop \
  usr/share/metainfo/org.example.quillcraft.metainfo.xml \
  usr/share/icons/hicolor/48x48/apps/quillcraft.png \
  usr/share/icons/hicolor/128x128/apps/quillcraft.png \
  usr/share/icons/hicolor/256x256/apps/quillcraft.png \
  usr/share/man/man1/quillcraft.1.gz \
  usr/share/man/man1/quillcraft-cli.1.gz \
  usr/share/bash-completion/completions/quillcraft-cli \
  usr/share/doc/quillcraft/copyright \
  usr/share/doc/quillcraft/changelog.gz; do
  [ -f "$work/root/$file" ] || Fail "the package lacks /$file"
done

depends=$(dpkg-deb -f "$package" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libcurl4 libuchardet0 libc6; do
  [[ $depends == *"$library"* ]] || Fail "Depends lacks $library: $depends"
done

# The window hands web addresses to xdg-open; the subtitle fonts are the defaults'.
recommends=$(dpkg-deb -f "$package" Recommends)
for recommended in fonts-liberation2 xdg-utils; do
  [[ $recommends == *"$recommended"* ]] || Fail "Recommends lacks $recommended: $recommends"
done

# The unpacked program runs from anywhere, with the system's libraries only.
mkdir "$work/input"
cp "$subrip" "$work/input/film.srt"
if ! (cd "$work" && root/usr/bin/quillcraft-cli convert input/film.srt >"$work/convert.log" 2>&1); then
  cat "$work/convert.log"
  Fail "the unpacked quillcraft-cli could not convert $subrip"
fi
for result in Converted.idx Converted.sub; do
  [ -s "$work/input/$result" ] || Fail "convert wrote no $result"
done
grep -q '^timestamp: ' "$work/input/Converted.idx" 2>/dev/null || Fail "Converted.idx has no timestamp line"
version=$("$work/root/usr/bin/quillcraft-cli" --version)
[[ $version == "quillcraft-cli $(dpkg-deb -f "$package" Version)" ]] || Fail "version '$version' differs from the package's"

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "$(basename "$package"): every file there, Depends from the libraries, the sample converted"
