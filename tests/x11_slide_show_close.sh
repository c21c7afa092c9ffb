#!/usr/bin/env bash
# Under a window manager: a slide show started from the grid's pop-up menu ends when its window is
# closed by the window manager (Alt+F4) or by Escape; the main window comes back and the program
# goes on.
#   tests/x11_slide_show_close.sh
source "$(dirname "$0")/x11_session.sh"
start_display free
start_window_manager
mkdir "$work/pics"
convert -size 160x120 gradient:red-blue "$work/pics/a.jpg"
write_registry flag_lopenf=1
start_program start
main_title="quimbo $work/pics"
slide_title="画像の表示  $work/pics/a.jpg  (160*120)->(160*120)  24Bit-Color"
wait_for_window "$main_title"
sleep 1  # the folder is built

for closing in alt+F4 Escape; do
  geometry_of "$(window_named "$main_title")"
  # The pop-up's third item is the slide show.
  xdotool mousemove $((X + 40)) $((Y + 80)) sleep 0.2 click 3 sleep 0.5 key Down Down Down Return
  wait_for_window "$slide_title"
  window_named "$main_title" >/dev/null && fail "the main window stays during the show"
  xdotool windowactivate --sync "$(window_named "$slide_title")" key "$closing"
  wait_until_gone "$slide_title"
  wait_for_window "$main_title" || fail "$closing: the main window did not come back"
  sleep 0.5
  kill -0 "$program" 2>/dev/null || fail "$closing on the slide window ended the program"
  echo "$closing ends the show"
done
