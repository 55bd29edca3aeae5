#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ (or $FUZZ_BUILD_DIR) and runs each for SECONDS on its corpus:
#   fuzz.sh [SECONDS=30] [TARGET ...]
# The seed corpora are made by fuzz/make_seeds.py; what the fuzzer finds beyond them is kept in
# build-fuzz/fuzz/corpus/, crashing inputs in build-fuzz/fuzz/artifacts/. Exits 1 when a target
# failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-30}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_xlsx fuzz_xlsxscan fuzz_ods fuzz_xls fuzz_xlsrecords fuzz_cellstream fuzz_csv fuzz_ini fuzz_announcement)
python=/usr/bin/python3
[ -x "$python" ] || python=python3

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DMARQIVO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMARQIVO_WERROR="${MARQIVO_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers >/dev/null

seeds="$build/fuzz/seeds"
rm -rf "$seeds"
"$python" "$root/fuzz/make_seeds.py" "$seeds"
# The readers take files: a folder in memory keeps the disk out of the measurement.
scratch_base=/dev/shm
[ -d "$scratch_base" ] && [ -w "$scratch_base" ] || scratch_base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_base/marqivo-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export MARQIVO_FUZZ_TMP="$scratch"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

failed=0
printf '%-20s %10s %12s %8s %s\n' target seconds executions corpus result
for t in "${targets[@]}"; do
  corpus="$build/fuzz/corpus/$t"
  artifacts="$build/fuzz/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  log="$build/fuzz/$t.log"
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  set +e
  "$build/fuzz/$t" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 -rss_limit_mb=2560 \
    -max_len=65536 -artifact_prefix="$artifacts/" "$corpus" "$seeds/$t" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  units=$(find "$corpus" -type f | wc -l)
  if [ $rc -eq 0 ]; then
    result=ok
  else
    result="FAILED (exit $rc, see $log)"
    failed=1
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 >&2 || true
  fi
  printf '%-20s %10s %12s %8s %s\n' "$t" "$seconds" "${runs:-?}" "$units" "$result"
done
exit $failed
