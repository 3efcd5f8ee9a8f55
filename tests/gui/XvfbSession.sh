# A display of our own for a window test: Xvfb (1280 x 1024) with openbox on the first free
# display number in FIRST..LAST, a scratch folder in $work, and everything started ($pids) ended
# and the folder removed when the test exits. Sourced by the window tests after `set -euo pipefail`.
# Usage: start_xvfb_session FIRST LAST TOOL...   (exit 77 when a tool is missing: skipped)
start_xvfb_session() {
  local first=$1 last=$2
  shift 2
  local tool
  for tool in Xvfb openbox wmctrl "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/install-deps.sh)"; exit 77; }
  done
  work=$(mktemp -d)
  pids=()
  trap end_xvfb_session EXIT
  local display= n
  for n in $(seq "$first" "$last"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      display=":$n"
      break
    fi
  done
  [ -n "$display" ] || { echo "no free display number"; exit 1; }
  # -noreset: the server must not reset when its first client (the xdpyinfo below) leaves, or
  # the manager starting meanwhile finds no display.
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  # Up to 30 s each for the display and the manager: on a loaded machine either can take more
  # than a few seconds, and a window shown before the manager runs is never closed by it.
  for _ in $(seq 600); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $display"; cat "$work/xvfb.log"; exit 1; }
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 600); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
  wmctrl -m >/dev/null 2>&1 || { echo "openbox did not start on $display"; cat "$work/openbox.log"; exit 1; }
}

# Asks the manager to close window ID and waits up to 30 s for process PID to end; the close is
# asked again every 5 s, as on a loaded machine the manager may not have taken the window yet
# when the first request comes. Fails when the process is still running.
close_window() {
  local id=$1 pid=$2 tick
  for tick in $(seq 0 599); do
    if [ $((tick % 100)) -eq 0 ]; then wmctrl -i -c "$id" 2>/dev/null || true; fi
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  ! kill -0 "$pid" 2>/dev/null
}

end_xvfb_session() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
