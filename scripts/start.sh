#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, prepares the demo program directory beside the executable
# and starts the program on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
demo="$build/demo"
"$root/scripts/make-demo.sh" "$build" "$demo"
cd "$demo"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./marqivo "$@"
else
  echo "没有图形显示 (DISPLAY 未设置): 在虚拟显示 Xvfb 中启动." >&2
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ./marqivo "$@"
fi
