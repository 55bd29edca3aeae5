#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the unit tests (the GoogleTest executables and the programs they start) in the fuzzing
# build, build-fuzz/ or $FUZZ_BUILD_DIR (clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, see scripts/fuzz.sh), and runs them there through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DMARQIVO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMARQIVO_WERROR="${MARQIVO_WERROR:-OFF}" >/dev/null
if ! cmake --build "$build" -j"$(nproc)" --target unit_tests >"$build/unit_tests-build.log" 2>&1; then
  grep -E -B2 -A8 'error|Error' "$build/unit_tests-build.log" | head -80 >&2
  echo "sanitize: the build failed (all of it in $build/unit_tests-build.log)" >&2
  exit 1
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
cd "$build" && QT_QPA_PLATFORM=offscreen ctest -L unit --output-on-failure -j"$(nproc)"
