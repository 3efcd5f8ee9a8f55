#!/usr/bin/env bash
# The installed data files pass their formats' own checkers: the desktop entry
# (desktop-file-validate), the AppStream entry (appstreamcli, no network) and the manual pages
# (man with warnings on, as Debian's checks run it). A missing checker is reported and skipped.
# usage: ValidateInstallFiles.sh PACKAGING-FOLDER
set -uo pipefail
folder=$1
failures=0
skipped=()

Check() {
  local tool=$1
  shift
  if ! command -v "$tool" >/dev/null; then
    skipped+=("$tool")
    return
  fi
  local output
  if ! output=$("$@" 2>&1); then
    echo "$* failed:"
    echo "$output"
    failures=$((failures + 1))
  fi
}

# man exits 0 on roff warnings, so they are read from its error stream.
ManWarnings() {
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$warnings"
    return 1
  fi
}

for desktop in "$folder"/*.desktop; do
  Check desktop-file-validate desktop-file-validate "$desktop"
done
for metainfo in "$folder"/*.metainfo.xml; do
  Check appstreamcli appstreamcli validate --no-net --pedantic "$metainfo"
done
for page in "$folder"/man/*.1; do
  Check man ManWarnings "$page"
done

if [ "$failures" -gt 0 ]; then
  exit 1
fi
if [ ${#skipped[@]} -gt 0 ]; then
  echo "skipped: ${skipped[*]} not installed"
  exit 77
fi
echo "desktop entry, AppStream entry and manual pages are valid"
