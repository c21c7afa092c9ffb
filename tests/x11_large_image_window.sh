#!/usr/bin/env bash
# Under a window manager: the image window of a picture larger than the screen is sized so that its
# frame, not only its client area, fits the screen; its bottom edge and scroll bar are in view.
#   tests/x11_large_image_window.sh
source "$(dirname "$0")/x11_session.sh"
start_display free 1024x768
start_window_manager
mkdir "$work/pics"
convert -size 1600x1200 gradient:red-blue "$work/pics/big.jpg"
write_registry flag_lopenf=1 val_dclick=1
start_program start
wait_for_window "quimbo $work/pics"
sleep 1  # the folder is built
geometry_of "$(window_named "quimbo $work/pics")"
xdotool mousemove $((X + 40)) $((Y + 80)) sleep 0.2 click --repeat 2 --delay 80 1
title="画像の表示  $work/pics/big.jpg  (1600*1200)->(1600*1200)  24Bit-Color"
wait_for_window "$title" || fail "no image window"
window=$(window_named "$title")
sleep 0.5  # placed and framed
geometry_of "$window"
# left, right, top, bottom
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
frame="$((X - left)),$((Y - top)) to $((X + WIDTH + right)),$((Y + HEIGHT + bottom))"
echo "client ${WIDTH}x$HEIGHT at $X,$Y; frame $frame"
[ $((X - left)) -ge 0 ] && [ $((Y - top)) -ge 0 ] && [ $((X + WIDTH + right)) -le 1024 ] &&
  [ $((Y + HEIGHT + bottom)) -le 768 ] || fail "the frame $frame is not inside the 1024x768 screen"
echo "the frame fits the screen"
