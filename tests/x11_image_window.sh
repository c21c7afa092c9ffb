#!/usr/bin/env bash
# On a real X display: the program opens a folder of pictures, a double click on the first cell
# opens its image window, and the window shows the picture. Saves a screenshot.
#   tests/x11_image_window.sh [display number, or "free" for a private display] [screenshot file]
# Needs a build (./test.sh or scripts/build.sh) and xvfb, xdotool and imagemagick.
source "$(dirname "$0")/x11_session.sh"
shot=${2:-/tmp/quimbo-image-window.png}

# A picture of four coloured quarters, so that the screenshot can be checked pixel by pixel.
mkdir "$work/pics"
convert -size 200x150 xc:red \( -size 100x75 xc:blue \) -geometry +100+0 -composite \
        \( -size 100x75 xc:lime \) -geometry +0+75 -composite -type TrueColor "BMP3:$work/pics/quarters.bmp"
write_registry flag_lopenf=1 val_dclick=1

start_display "${1:-99}"
start_program start

wait_for_window "quimbo $work/pics"
sleep 1  # the grid draws its first cells
geometry_of "$(window_named "quimbo $work/pics")"
# The first cell lies below the menu and tool bars; the pointer moves there first, as a user's does.
xdotool mousemove $((X + 40)) $((Y + 80)) sleep 0.2 mousemove $((X + 42)) $((Y + 82)) sleep 0.2 click --repeat 2 --delay 80 1
title="画像の表示  $work/pics/quarters.bmp  (200*150)->(200*150)  24Bit-Color"
wait_for_window "$title"
sleep 0.5
import -window root "$shot"
geometry_of "$(window_named "$title")"
pixel() { convert "$shot" -format "%[pixel:p{$1,$2}]" info:; }
echo "window at $X,$Y size ${WIDTH}x$HEIGHT; screenshot $shot"
[ "$WIDTH" = 200 ] && [ "$HEIGHT" = 150 ] || fail "window size ${WIDTH}x$HEIGHT, expected 200x150"
for check in "20 20 red" "180 20 blue" "20 130 lime" "180 130 red"; do
  set -- $check
  got=$(pixel $((X + $1)) $((Y + $2)))
  want=$(convert xc:"$3" -format "%[pixel:p{0,0}]" info:)
  [ "$got" = "$want" ] || fail "pixel ($1, $2) is $got, expected $3"
done
echo "the image window shows the picture"
