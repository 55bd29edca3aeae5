#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing ZemviaMarqivo needs on Debian 12 (run as root).
set -euo pipefail
packages=(
  g++ cmake make pkg-config ccache
  clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6sql6-sqlite qt6-qpa-plugins libqt6opengl6-dev
  qt6-translations-l10n
  libgl1-mesa-dev libegl-dev libvulkan-dev libxkbcommon-dev
  libfreexl-dev libzip-dev libexpat1-dev libxlsxwriter-dev libsodium-dev
  libsqlite3-dev
  postgresql libqt6sql6-psql libpq-dev
  libgtest-dev
  python3 python3-xlsxwriter python3-xlwt
  fonts-wqy-microhei
  xvfb xauth
  poppler-utils unzip
  dpkg-dev file appstream desktop-file-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
