#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of ZemviaMarqivo: package.sh [OUT_DIR]
# Configures a separate release build in build-package/ (or $PACKAGE_BUILD_DIR) for /usr, builds
# it and runs cpack; the .deb lands in OUT_DIR (default: the repository's top folder). Install it
# with: sudo apt-get install ./zemviamarqivo_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${PACKAGE_BUILD_DIR:-$root/build-package}
out=$(mkdir -p "${1:-$root}" && cd "${1:-$root}" && pwd)
# Only what is installed gets built; the tests and benchmarks are left out.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target marqivo_installed_parts
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/zemviamarqivo_*.deb
