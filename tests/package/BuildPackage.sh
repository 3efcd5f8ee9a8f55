#!/usr/bin/env bash
# Builds the Debian package of the build folder into OUTPUT-FOLDER (its old package removed), as
# `make package` does, for the tests that unpack and check it. Exit 77 when dpkg-deb is missing.
# usage: BuildPackage.sh BUILD-FOLDER OUTPUT-FOLDER
set -euo pipefail
build=$1
output=$2
if ! command -v dpkg-deb >/dev/null; then
  echo "skipped: dpkg-deb is not installed, so no Debian package can be built"
  exit 77
fi
rm -f "$output"/quillcraft_*.deb
mkdir -p "$output"
if ! cpack --config "$build/CPackConfig.cmake" -B "$output" >"$output/cpack.log" 2>&1; then
  cat "$output/cpack.log"
  exit 1
fi
ls "$output"/quillcraft_*.deb
