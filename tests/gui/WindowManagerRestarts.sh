#!/usr/bin/env bash
# The main window under a real window manager (openbox on Xvfb, 1280 x 1024): started and closed
# ten times, it comes back where it was each time; at twice the scale it fits the screen.
# Usage: WindowManagerRestarts.sh PATH/TO/quillcraft   (exit 77: a tool is missing, skipped)
set -euo pipefail
app=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/XvfbSession.sh"
start_xvfb_session 90 140 xdotool

# The program keeps its settings beside itself where it can write: a copy of its own here.
mkdir -p "$work/app"
cp "$app" "$work/app/quillcraft"
# A portable copy: it keeps its settings beside it.
touch "$work/app/quillcraft-portable"
app=$work/app/quillcraft
settings=$work/app/Quillcraft_Settings.ini
export XDG_CONFIG_HOME=$work/config HOME=$work
unset QT_QPA_PLATFORM

# "x y width height" of a window's inside on the screen, as the X server has it.
inside() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

# Starts the window and waits until the window manager has framed it; prints "x y width height"
# of the window's inside on the screen; when given a place X Y, moves the window's frame there as
# a user would and prints the inside again; then closes it with the manager's close, as a user does.
run_once() {
  "$app" >"$work/app.log" 2>&1 &
  local pid=$!
  local id=
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.05
  done
  [ -n "$id" ] || { echo "the window did not appear" >&2; cat "$work/app.log" >&2; kill "$pid"; return 1; }
  sleep 0.5 # the manager frames and places the window
  inside "$id"
  if [ $# -eq 2 ]; then
    wmctrl -i -r "$id" -e "0,$1,$2,-1,-1"
    sleep 0.3
    inside "$id"
  fi
  if ! close_window "$id" "$pid"; then
    echo "the window did not close" >&2
    xdotool search --onlyvisible --name . getwindowname %@ >&2 || true
    kill "$pid"
    return 1
  fi
}

# Ten starts, the window moved somewhere else each time: each start finds it where it was left.
left=
for n in $(seq 1 10); do
  run_once $((100 + 17 * n)) $((60 + 11 * n)) >"$work/run"
  { read -r started; read -r moved; } <"$work/run"
  echo "start $n: at $started, moved to $moved"
  if [ -n "$left" ] && [ "$started" != "$left" ]; then
    echo "FAIL: left at $left, the window came back at $started"
    exit 1
  fi
  left=$moved
done

fits() {
  read -r x y w h <<<"$1"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ]
}

# A place partly off the screen (another monitor layout) comes back whole inside it.
[ -f "$settings" ] || { echo "FAIL: no settings file was written"; exit 1; }
# The stored frame moved 700 pixels right and 600 down, as another monitor layout leaves it.
awk -F'[=,]' -v OFS=, '/^NormPos(\([0-9x]+\))?=/ { print $1 "=" $2 + 700, $3 + 600, $4 + 700, $5 + 600; next } { print }' \
  "$settings" >"$settings.moved"
mv "$settings.moved" "$settings"
inside=$(run_once)
echo "restored from partly off the screen: $inside"
fits "$inside" || { echo "FAIL: the window was restored partly off the screen"; exit 1; }

# At twice the scale the window fits the 1280 x 1024 screen.
rm -f "$settings"
scaled=$(QT_SCALE_FACTOR=2 run_once)
echo "at twice the scale: $scaled"
fits "$scaled" || { echo "FAIL: at twice the scale the window does not fit the 1280 x 1024 screen"; exit 1; }
echo "PASS"
