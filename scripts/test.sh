#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test through CTest; then every fuzz target for a
# short while (FUZZ_SECONDS, 30 by default; 0 skips them) under the sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
(cd "${BUILD_DIR:-$root/build}" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
if [ "${FUZZ_SECONDS:-30}" != 0 ]; then
  "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
fi
