#!/usr/bin/env bash
# The bash completion offers each command the files it reads: verify the streams, scripts and
# pairs it checks, convert every subtitle format it reads. A table of expectations.
# usage: CompletionOffersFiles.sh packaging/completion/quillcraft-cli
set -uo pipefail
completion=$1
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || { echo "FAIL: bash-completion is missing"; exit 1; }
# shellcheck disable=SC1090
source "$completion"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch film.sup film.idx film.xml film.srt film.vtt film.ass film.ssa film.sub film.txt film.mkv
failures=0
offered() { # COMMAND: the files the completion offers after "quillcraft-cli COMMAND "
  COMP_WORDS=(quillcraft-cli "$1" "")
  COMP_CWORD=2
  COMP_LINE="quillcraft-cli $1 "
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _quillcraft_cli quillcraft-cli "" "$1"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
while read -r command expected; do
  got=$(offered "$command")
  if [ "$got" != "$expected " ]; then
    echo "FAIL: $command offers '$got', expected '$expected '"
    failures=$((failures + 1))
  fi
done <<'TABLE'
verify film.idx film.sup film.xml
convert film.ass film.srt film.ssa film.sub film.txt film.vtt
check film.ass film.srt film.ssa film.sub film.txt film.vtt
TABLE
[ $failures -eq 0 ] && echo "completion offers every command its files"
exit $((failures > 0))
