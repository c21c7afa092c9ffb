# Sourced by the tests on a real X display, from the project's folder: a scratch folder work, the
# program bin, the started processes pids (ended on exit), the display, and windows found by title.
bin=${QUIMBO_BUILD_DIR:-build}/bin/quimbo
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# start_display NUMBER SCREEN_SIZE: display :NUMBER (started when none runs there), or with "free"
# a private one whose number the server picks; exports DISPLAY.
start_display() {
  local display=":$1"
  if [ "$1" = free ]; then
    # The server picks a display number no other server holds and writes it to descriptor 3.
    Xvfb -displayfd 3 -screen 0 "$2" 3>"$work/display" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    display=":$(head -n 1 "$work/display")"
  elif ! xdpyinfo -display "$display" >/dev/null 2>&1; then
    Xvfb "$display" -screen 0 "$2" >/dev/null 2>&1 &
    pids+=($!)
  fi
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=$display
}

# write_settings PICTURE_FOLDER [SETTING_LINE...]: the registry file $work/hkcu.reg, which opens the
# folder at start without the splash and the folder view; the lines go to the option section.
write_settings() {
  local folder=$1
  shift
  {
    echo '[SOFTWARE\ostrel\QUIMBO\option]'
    echo '"flag_lopenf"="1"'
    echo '"val_titlewait"="0"'
    printf '%s\n' "$@"
    echo '[SOFTWARE\ostrel\QUIMBO\main]'
    echo '"trv_show"="0"'
    echo '[SOFTWARE\ostrel\QUIMBO\sta]'
    echo "\"val_lastdatadir\"=\"$folder\""
  } >"$work/hkcu.reg"
}

# The window whose title is exactly $1 (titles hold characters that a pattern would take as its own).
window_named() {
  local id
  for id in $(xdotool search --name . 2>/dev/null); do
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
  for id in $(xdotool search --name . 2>/dev/null); do xdotool getwindowname "$id" >&2 || true; done
  return 1
}
