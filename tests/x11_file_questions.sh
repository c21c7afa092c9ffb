#!/usr/bin/env bash
# On a real X display under a window manager (openbox): the questions of a file operation stay
# answerable by key while the operation goes on for longer than its progress window waits.
#  1. Three marked files copied into a folder that holds them: each "replace?" is answered Return
#     (yes) after two seconds, and all three are replaced.
#  2. The three deleted while the Trash cannot be written: each "delete for good?" is answered "n"
#     after two seconds, and all three are kept.
#   tests/x11_file_questions.sh [display number, or "free" for a private display] [screenshot file]
# Needs a build and xvfb, openbox, xdotool and imagemagick.
shot=${2:-/tmp/quimbo-file-questions.png}
source "$(dirname "$0")/x11_session.sh"

mkdir "$work/pics" "$work/dst" "$work/data"
for n in a b c; do
  convert -size 64x48 xc:red "BMP3:$work/pics/$n.bmp"
  echo old > "$work/dst/$n.bmp"
done
write_registry flag_lopenf=1 flag_ccopy=0 flag_cdel=0

start_display "${1:-free}" 1280x1024
start_window_manager
start_program start

await() { wait_for_window "$1" || fail "no window named '$1'"; }
main_title="quimbo $work/pics"
await "$main_title"
sleep 1  # the grid draws its cells
main=$(window_named "$main_title")
geometry_of "$main"

# Marks every cell (Edit > Select all), then opens the pop-up's File submenu on the first cell and
# takes its item number $1 (1 copy, 3 delete).
mark_all_and_pick() {
  xdotool windowactivate --sync "$main"
  xdotool key alt+e sleep 0.4 key Return sleep 0.4
  xdotool mousemove $((X + 60)) $((Y + 80)) sleep 0.2 mousemove $((X + 62)) $((Y + 82)) sleep 0.2 click 3 sleep 0.5
  # The submenu "ファイル" is the sixth item of the pop-up.
  xdotool key Down Down Down Down Down Down sleep 0.3 key Right sleep 0.3
  for _ in $(seq 2 "$1"); do xdotool key Down sleep 0.1; done
  xdotool sleep 0.3 key Return
}

# Answers the box "確認" $1 times with key $2, each after longer than the progress window waits.
answer_boxes() {
  for i in $(seq "$1"); do
    await "確認"
    sleep 2
    [ "$i" = 1 ] && import -window root "$shot"
    xdotool key "$2"
    sleep 0.5
  done
}

mark_all_and_pick 1
await "フォルダの選択"
sleep 0.5
xdotool type --delay 20 "$work/dst"
xdotool key Return
answer_boxes 3 Return
sleep 1
for n in a b c; do
  cmp -s "$work/pics/$n.bmp" "$work/dst/$n.bmp" || fail "dst/$n.bmp was not replaced"
done
echo "every replace question was answered by key"

# A Trash that cannot be made: its place is taken by a file.
rm -rf "$work/data/Trash"
echo "not a folder" > "$work/data/Trash"
mark_all_and_pick 3
await "確認"  # "これらの 3 個の項目をごみ箱に移動しますか？"
xdotool key Return
answer_boxes 3 n
sleep 1
for n in a b c; do [ -f "$work/pics/$n.bmp" ] || fail "pics/$n.bmp was deleted for good"; done
! window_named "確認" >/dev/null || fail "a question is still open"
echo "every delete-for-good question was answered by key"
