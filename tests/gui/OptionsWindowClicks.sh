#!/usr/bin/env bash
# The window driven through real clicks and keys (xdotool on Xvfb with openbox): a file named at
# the start is loaded, More options is clicked, a Blu-ray stream at 720 lines is chosen in its
# lists, Generate is clicked; the stream has the bytes quillcraft-cli writes for the same options,
# and the choices are in the settings file once the window is closed.
# Usage: OptionsWindowClicks.sh quillcraft quillcraft-cli main_window_screenshot SUBTITLE
# (exit 77: a tool is missing, skipped)
set -euo pipefail
app=$(realpath "$1")
cli=$(realpath "$2")
places=$(realpath "$3")
film_source=$(realpath "$4")
source "$(dirname "$(realpath "$0")")/XvfbSession.sh"
start_xvfb_session 141 190 xdotool xwininfo

mkdir -p "$work/app" "$work/film"
cp "$app" "$work/app/quillcraft"
# A portable copy: it keeps its settings beside it.
touch "$work/app/quillcraft-portable"
settings=$work/app/Quillcraft_Settings.ini
cp "$film_source" "$work/film/film.srt"
export XDG_CONFIG_HOME=$work/config HOME=$work
unset QT_QPA_PLATFORM

# The controls' centres inside their windows, as this display lays them out.
declare -A at
while read -r name x y; do at[$name]="$x $y"; done < <("$places" places 2>/dev/null)
[ -n "${at[format]:-}" ] || { echo "FAIL: no control places"; exit 1; }

# The id of the visible window named exactly $1, waited for.
window_named() {
  local id=
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  echo "FAIL: no window '$1'; there are:" >&2
  xdotool search --onlyvisible --name . getwindowname %@ >&2 || true
  return 1
}
# A click at the control's centre inside window $1.
click() {
  read -r cx cy <<<"${at[$2]}"
  local x y
  read -r x y < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
  xdotool mousemove $((x + cx)) $((y + cy)) click 1
  sleep 0.3
}
# The message box that is up, answered with OK; its text is not readable from here.
answer_box() {
  local box
  box=$(window_named Quillcraft)
  xdotool windowactivate --sync "$box" key Return
  sleep 0.3
}

"$work/app/quillcraft" "$work/film/film.srt" >"$work/app.log" 2>&1 &
pid=$!
pids+=($pid)
main=$(window_named "Quillcraft By Corvane")
answer_box # "Subtitle Style Modified/Loaded Successfully"
click "$main" more-options
options=$(window_named "More options")
# A list's popup takes the keys: one down from vobsub is sup, one down from 1080 is 720.
click "$options" format
xdotool key Down Return
sleep 0.3
click "$options" resolution
xdotool key Down Return
sleep 0.3
xdotool windowactivate --sync "$options" key Escape
sleep 0.3
click "$main" generate
for _ in $(seq 600); do [ -f "$work/film/Converted.sup" ] && break; sleep 0.05; done
answer_box # "All Done!"
close_window "$main" "$pid" || { echo "FAIL: the window did not close"; cat "$work/app.log"; exit 1; }

[ -f "$work/film/Converted.sup" ] || { echo "FAIL: the window wrote no Converted.sup"; cat "$work/app.log"; exit 1; }
mv "$work/film/Converted.sup" "$work/window.sup"
"$cli" convert "$work/film/film.srt" --format sup --resolution 720 --method two-palettes --lang el 2>"$work/cli.log" ||
  { echo "FAIL: quillcraft-cli refused"; cat "$work/cli.log"; exit 1; }
cmp "$work/window.sup" "$work/film/Converted.sup" || { echo "FAIL: the window's stream differs from the command line's"; exit 1; }
for line in format=sup resolution=720; do
  grep -q "^$line"$'\r'"\?$" "$settings" || { echo "FAIL: no $line in the settings file"; cat "$settings"; exit 1; }
done
echo "PASS"
