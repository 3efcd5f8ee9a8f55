#!/usr/bin/env bash
# The install script's two sets: "build" holds what building and running need and none of the
# test tools; "all" holds every package of "build" and the test tools. A table of expectations.
# usage: InstallDepsSets.sh scripts/install-deps.sh
set -uo pipefail
script=$1
build=$(bash "$script" --list build) || { echo "FAIL: --list build"; exit 1; }
all=$(bash "$script" --list all) || { echo "FAIL: --list all"; exit 1; }
failures=0
expect() { # SET PACKAGE yes|no
  local set=$1 package=$2 wanted=$3 listed=no
  grep -qx -- "$package" <<<"${!set}" && listed=yes
  if [ "$listed" != "$wanted" ]; then
    echo "FAIL: $package in the $set set: $listed, expected $wanted"
    failures=$((failures + 1))
  fi
}
while read -r package in_build in_all; do
  expect build "$package" "$in_build"
  expect all "$package" "$in_all"
done <<'TABLE'
cmake yes yes
ninja-build yes yes
qt6-base-dev yes yes
libass-dev yes yes
libimagequant-dev yes yes
libuchardet-dev yes yes
fonts-liberation2 yes yes
libgtest-dev no yes
libbenchmark-dev no yes
ffmpeg yes yes
mkvtoolnix yes yes
mpv no yes
openbox no yes
clang no yes
lintian no yes
TABLE
# Nothing of "build" is missing from "all".
missing=$(comm -23 <(sort <<<"$build") <(sort <<<"$all"))
[ -z "$missing" ] || { echo "FAIL: in build but not in all: $missing"; failures=$((failures + 1)); }
bash "$script" --list nonsense >/dev/null 2>&1
[ $? -eq 2 ] || { echo "FAIL: an unknown set is not refused"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "PASS"
exit $((failures > 0))
