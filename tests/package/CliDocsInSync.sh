#!/usr/bin/env bash
# Every command and option that quillcraft-cli's help prints must be in its manual page and be
# offered by its bash completion, and every value of a list option ("--method pc|dvd|safe") must
# be completed after that option. Prints each missing item; exit 77 when bash-completion is absent.
# usage: CliDocsInSync.sh CLI MANUAL-PAGE COMPLETION-SCRIPT
set -uo pipefail
cli=$1
manual=$2
completion=$3

bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -r "$bash_completion" ]; then
  echo "skipped: $bash_completion is missing (Debian package bash-completion)"
  exit 77
fi
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=/dev/null
source "$completion"

completion_function=$(complete -p quillcraft-cli | sed -n 's/.*-F \([^ ]*\).*/\1/p')

# The candidates the completion offers for the words given, the last one being completed; one
# per line.
Complete() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$completion_function" quillcraft-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}"
}

# The manual page as text: roff's escaped hyphens and font changes removed.
manual_text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(em/ /g' "$manual")

usage=$("$cli" --help) || {
  echo "quillcraft-cli --help failed"
  exit 1
}

# The usage text in blocks: a line "  quillcraft-cli COMMAND ..." starts a command's block, its
# indented continuation lines belong to it; "render options:" starts the shared block.
declare -A help
current=""
while IFS= read -r line; do
  if [[ $line =~ ^[[:space:]]+quillcraft-cli[[:space:]]+([a-z0-9]+) ]]; then
    current=${BASH_REMATCH[1]}
  elif [[ $line =~ ^render\ options ]]; then
    current="(render options)"
  elif [[ $line =~ ^[^[:space:]] ]]; then
    current=""
  fi
  [ -n "$current" ] && help[$current]+="$line"$'\n'
done <<<"$usage"

mapfile -t commands < <(printf '%s\n' "${!help[@]}" | grep -vxF "(render options)" | sort)
if [ ${#commands[@]} -eq 0 ] || [ -z "${commands[0]}" ]; then
  echo "found no command in the output of quillcraft-cli --help:"
  echo "$usage"
  exit 1
fi

# Whether line $1 is one of the lines of $2.
HasLine() {
  [[ $'\n'$2$'\n' == *$'\n'"$1"$'\n'* ]]
}
# Whether word $1 stands alone (not inside a longer option or name) in the manual page.
InManual() {
  [[ $manual_text =~ (^|[^a-z0-9-])"$1"([^a-z0-9-]|$) ]]
}

failures=0
Missing() {
  echo "missing: $*"
  failures=$((failures + 1))
}

top_level=$(Complete quillcraft-cli "")
for command in "${commands[@]}"; do
  text=${help[$command]}
  if [[ $text == *"render options"* ]]; then
    text+=${help["(render options)"]:-}
  fi
  # A command's own --help, where the command has one, is part of its reference too.
  if own=$("$cli" "$command" --help 2>/dev/null); then
    text+=$'\n'"$own"
  fi

  HasLine "$command" "$top_level" || Missing "command $command in the completion"
  HasLine "$command" "$(Complete quillcraft-cli "${command:0:4}")" ||
    Missing "command $command in the completion of '${command:0:4}'"
  InManual "$command" || Missing "command $command in the manual page"

  offered=$(Complete quillcraft-cli "$command" --)
  for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$text" | sort -u); do
    HasLine "$option" "$offered" || Missing "$command $option in the completion"
    InManual "$option" || Missing "$command $option in the manual page"
  done

  # "--name a|b|c": each value completed after the option.
  while read -r option values; do
    [ -n "$option" ] || continue
    values=${values%%[])(,]*}
    candidates=$(Complete quillcraft-cli "$command" "$option" "")
    IFS='|' read -ra list <<<"$values"
    for value in "${list[@]}"; do
      HasLine "$value" "$candidates" || Missing "$command $option value $value in the completion"
    done
  done < <(grep -oE -- '--[a-z][a-z0-9-]* [^ |]+(\|[^ |]+)+' <<<"$text" | sort -u)
done

if [ "$failures" -gt 0 ]; then
  echo "$failures item(s) of the help are missing from $manual or $completion"
  exit 1
fi
echo "every command, option and list value of the help is in the manual page and the completion"
