#!/usr/bin/env bash
# Debian's package checker finds no error in the package; its warnings are printed.
# Exit 77 when lintian or the package is missing.
# usage: LintianTest.sh PACKAGE-FOLDER
set -uo pipefail
folder=$1
if ! command -v lintian >/dev/null; then
  echo "skipped: lintian is not installed"
  exit 77
fi
packages=("$folder"/quillcraft_*.deb)
if [ ! -f "${packages[0]}" ]; then
  echo "skipped: no package in $folder (the package_build test makes it)"
  exit 77
fi
lintian --fail-on error --display-info "${packages[0]}"
