#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config qt6-base-dev zlib1g-dev libjpeg-dev libgtest-dev libgmock-dev
          libbenchmark-dev fonts-ipafont-gothic poppler-utils)
# Tests on a real X display: the title splash under a window manager of the tests' own, the image window.
packages+=(xvfb x11-utils xdotool imagemagick libx11-dev)
packages+=(libblkid-dev)  # the volume serial: a file system's UUID
packages+=(desktop-file-utils)  # the desktop launcher test validates what it writes
packages+=(bindfs)  # the copy tests need a file system without unnamed files
packages+=(openbox)  # a real window manager for the tests of moved, closed and placed windows and of questions
packages+=(qt6-translations-l10n)  # Qt's own dialogs speak Japanese, as the program does
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
