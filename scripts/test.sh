#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the formatting, builds with warnings as errors and runs every
# test through CTest; then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (SANITIZE=0 skips them), and every fuzz target for a short while
# (FUZZ_SECONDS, 30 by default; 0 skips them), both in the clang build of the fuzz targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
export MARQIVO_WERROR=ON
"$root/scripts/build.sh"
(cd "${BUILD_DIR:-$root/build}" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
if [ "${SANITIZE:-1}" != 0 ]; then
  "$root/scripts/sanitize.sh"
fi
if [ "${FUZZ_SECONDS:-30}" != 0 ]; then
  "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
fi
