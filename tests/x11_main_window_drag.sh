#!/usr/bin/env bash
# Under a window manager: the main window follows the pointer only while the left button, pressed on
# the window's own area, is held and moved; a double click on a cell or on that area, and a press on
# the status bar or the tool bar, leave it where it is.
#   tests/x11_main_window_drag.sh
source "$(dirname "$0")/x11_session.sh"
start_display free
start_window_manager
mkdir "$work/pics"
convert -size 160x120 gradient:red-blue "$work/pics/a.jpg"

# run_program 0|1: the program, opening the folder of pictures or not.
run_program() {
  write_registry flag_lopenf="$1" val_dclick=0
  start_program start
}
# stays_after what xdotool-steps...: the window is where it was after the steps and a free move of
# the pointer.
stays_after() {
  local what=$1 x0=$X y0=$Y
  shift
  xdotool "$@"
  xdotool sleep 0.3 mousemove_relative -- 90 70 sleep 0.3 mousemove_relative -- 40 30 sleep 0.5
  geometry_of "$main"
  [ "$X,$Y" = "$x0,$y0" ] || fail "$what moved the window from $x0,$y0 to $X,$Y"
}

# Without a folder the grid is not shown: the window's middle is its own area.
run_program 0
wait_for_window quimbo
main=$(window_named quimbo)
sleep 0.5
geometry_of "$main"
stays_after "a double click on the window's own area" mousemove $((X + 300)) $((Y + 200)) click --repeat 2 --delay 1 1
stays_after "a press on the status bar" mousemove $((X + 60)) $((Y + HEIGHT - 6)) mousedown 1 sleep 0.3 \
  mousemove_relative 20 15 sleep 0.2 mousemove_relative 40 30 sleep 0.2 mouseup 1
x0=$X y0=$Y
xdotool mousemove $((X + 300)) $((Y + 200)) mousedown 1 sleep 0.2 mousemove_relative 20 15 sleep 0.2 \
  mousemove_relative 40 30 sleep 0.2 mouseup 1 sleep 0.5
geometry_of "$main"
[ $((X - x0)) -ge 30 ] && [ $((Y - y0)) -ge 20 ] || fail "a drag on the window's own area left it at $X,$Y (from $x0,$y0)"
echo "the window follows a drag on its own area"
xdotool key alt+F4
wait "$program" || fail "the program ended with $?"

# With the folder shown, the grid covers the middle: a double click on its first cell.
run_program 1
wait_for_window "quimbo $work/pics"
main=$(window_named "quimbo $work/pics")
sleep 1  # the folder is built and the window fitted to its grid
geometry_of "$main"
stays_after "a double click on a cell" mousemove $((X + 40)) $((Y + 80)) click --repeat 2 --delay 1 1
stays_after "a press on the tool bar's background" mousemove $((X + WIDTH - 10)) $((Y + 30)) mousedown 1 sleep 0.3 \
  mousemove_relative 20 15 sleep 0.2 mousemove_relative 40 30 sleep 0.2 mouseup 1
echo "clicks and presses on controls leave the window in place"
