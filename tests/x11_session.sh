# Sourced by the tests that run the program on a real X display: a private Xvfb (and a window
# manager when a test asks for one), the program started on it with a registry file of the test's
# own, and helpers to find its windows by title. Needs xvfb, xdotool and imagemagick; openbox for
# the window manager.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bin=${QUIMBO_BUILD_DIR:-build}/bin/quimbo
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# start_display [display number, or "free"] [screen size]: on a free display the server picks a
# number no other server holds and writes it to descriptor 3.
start_display() {
  local size=${2:-1024x768}
  if [ "${1:-free}" = free ]; then
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    DISPLAY=":$(head -n 1 "$work/display")"
  else
    DISPLAY=":$1"
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
      Xvfb "$DISPLAY" -screen 0 "${size}x24" >/dev/null 2>&1 &
      pids+=($!)
    fi
  fi
  export DISPLAY QT_QPA_PLATFORM=xcb
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "no display $DISPLAY" >&2
  return 1
}

# The window manager, with its stock key bindings (Alt+F4 closes a window).
start_window_manager() {
  HOME="$work" openbox --sm-disable >"$work/wm.log" 2>&1 &
  local wm=$!
  pids+=($wm)
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  echo "no window manager:" >&2
  cat "$work/wm.log" >&2
  return 1
}

# write_registry [key=value...]: the settings of a run in $work/hkcu.reg: no wait at the start, the
# main window at 100,100 without the folder view, $work/pics/ as the last folder, the central store
# in $work/store (not beside the program), and the given options.
write_registry() {
  {
    echo '[SOFTWARE\ostrel\QUIMBO\option]'
    for setting in val_titlewait=0 "val_fir=$work/store" "$@"; do printf '"%s"="%s"\n' "${setting%%=*}" "${setting#*=}"; done
    echo '[SOFTWARE\ostrel\QUIMBO\main]'
    printf '"%s"="%s"\n' top 100 left 100 width 600 height 450 trv_show 0
    echo '[SOFTWARE\ostrel\QUIMBO\sta]'
    printf '"val_lastdatadir"="%s"\n' "$work/pics/"
  } >"$work/hkcu.reg"
}

# start_program [arguments]: the program on the display, with $work/hkcu.reg as its registry; its id
# in $program. Without arguments it shows the title splash first.
start_program() {
  HKCU_FILE="$work/hkcu.reg" XDG_DATA_HOME="$work/data" "$bin" "$@" >"$work/log" 2>&1 &
  program=$!
  pids+=($program)
}

# The visible window whose title is exactly $1 (titles hold characters that a pattern would take as
# its own).
window_named() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
  done
  return 1
}
wait_for_window() {
  for _ in $(seq 100); do
    window_named "$1" >/dev/null && return 0
    sleep 0.1
  done
  echo "no window named '$1'; there are:" >&2
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do xdotool getwindowname "$id" >&2 || true; done
  return 1
}
wait_until_gone() {
  for _ in $(seq 50); do
    window_named "$1" >/dev/null || return 0
    sleep 0.1
  done
  echo "the window '$1' stays" >&2
  return 1
}

# The window's client area on the screen: X, Y, WIDTH and HEIGHT (xdotool's own geometry counts a
# window manager's frame offset twice).
geometry_of() {
  local info
  info=$(xwininfo -id "$1")
  X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/.*Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$info")
}

# fail message: the message and the program's output; with $shot set, a screenshot there first.
fail() {
  if [ -n "${shot:-}" ]; then
    import -window root "$shot" 2>/dev/null || true
    echo "$* (screenshot $shot)" >&2
  else
    echo "$*" >&2
  fi
  echo "--- the program's output:" >&2
  cat "$work/log" >&2
  exit 1
}
