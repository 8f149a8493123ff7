#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fuzz targets need (only what is missing).
set -euo pipefail
pkgs=(build-essential cmake ninja-build python3 pkg-config clang libclang-rt-dev libgtest-dev
      libfreetype-dev libfontconfig-dev fonts-liberation zlib1g-dev libpng-dev
      libjpeg-dev libtiff-dev libexif-dev libsdl2-dev
      libegl-dev libopengl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
      # peers and helpers of the tests: a display server, input, screen grabs, the clipboard, a
      # window manager, image tools
      xvfb xdotool x11-apps x11-utils x11-xkb-utils xclip openbox wmctrl imagemagick python3-pil
      netpbm libtiff-tools
      # the desktop's opener of files and addresses
      xdg-utils
      # peers of the benchmarks and of the pattern engine's differential run
      tk tcl pcre2-utils)
# One query for all: the installed ones are listed, the others are missing.
installed=$(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${pkgs[@]}" 2>/dev/null |
            awk '$1 == "installed" { print $2 }' || true)
missing=()
for p in "${pkgs[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
