#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fuzz targets need (only what is missing).
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config clang libgtest-dev
      libfreetype-dev libfontconfig-dev fonts-liberation zlib1g-dev libpng-dev
      libjpeg-dev libtiff-dev libexif-dev
      imagemagick netpbm python3-pil)  # the last three: peers of the imaging tests
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
