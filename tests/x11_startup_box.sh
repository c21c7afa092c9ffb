#!/usr/bin/env bash
# Under a window manager: an error box of the start-up (a plug-in the host refuses) stands above the
# title splash, which stays on top of other windows.
#   tests/x11_startup_box.sh
source "$(dirname "$0")/x11_session.sh"
start_display free
start_window_manager
mkdir "$work/susie"
cp "${QUIMBO_BUILD_DIR:-build}/tests/spi/tstnopicture.spi" "$work/susie/b.spi"  # lacks an export its kind needs
write_registry val_usespi=1
cat >>"$work/hkcu.reg" <<EOF
[Software\\Takechin\\Susie\\Plug-in]
"Path"="$work/susie"
EOF
start_program

# The managed windows of a type, bottom to top.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
of_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE | grep -q "_NET_WM_WINDOW_TYPE_$2"; }
for _ in $(seq 100); do
  box="" splash="" order=()
  for id in $(stacking); do
    order+=("$id")
    of_type "$id" DIALOG && box=$id
    of_type "$id" SPLASH && splash=$id
  done
  [ -n "$box" ] && [ -n "$splash" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no error box"
[ -n "$splash" ] || fail "no splash"
sleep 0.5  # stacked
order=($(stacking))
for id in "${order[@]}"; do  # from the bottom: the splash comes first
  [ "$id" = "$box" ] && fail "the box is under the splash (stacking ${order[*]})"
  [ "$id" = "$splash" ] && break
done
echo "the box stands above the splash"
xdotool windowactivate --sync "$box" key Return
wait_for_window quimbo || fail "the start-up did not go on after the box"
echo "the start-up goes on"
