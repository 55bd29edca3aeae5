#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The print preview of the score grid as the grade grows: for 10,000 / 100,000 records, the time
# of opening the preview and of going to its last page and the peak memory of the whole run (the
# main window's open given apart), this build beside another build's bench_print (BEFORE, e.g.
# one of the main branch). Medians of RUNS runs (default 3; BEFORE_RUNS for the other build).
#   bench/print/previewscale.sh BUILD_DIR [BEFORE_BENCH] [ROWS,…]
set -euo pipefail
build=$(cd "$1" && pwd)
before=${2:-}
sizes=${3:-10000,100000}
runs=${RUNS:-3}
before_runs=${BEFORE_RUNS:-$runs}
bench=$build/bench/print/bench_print
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }
figures() { # label, bench, dir, runs
  local out
  out=$(for _ in $(seq "$4"); do "$2" preview "$3" || echo "failed=1"; done)
  if grep -q failed=1 <<<"$out"; then printf '  %-8s failed\n' "$1"; return; fi
  printf '  %-8s %5s pages  preview %9s ms  last page %8s ms  peak %7s MiB (after the open %6s MiB, preview shown %7s MiB)  runs %s\n' \
    "$1" "$(field pages <<<"$out" | head -1)" "$(field preview-ms <<<"$out" | median)" "$(field last-page-ms <<<"$out" | median)" \
    "$(field peak-MiB <<<"$out" | median)" "$(field open-peak-MiB <<<"$out" | median)" \
    "$(field preview-peak-MiB <<<"$out" | median)" "$4"
}

for rows in ${sizes//,/ }; do
  dir=$work/$rows; mkdir -p "$dir"
  "$bench" build "$dir" "$rows"
  echo "== $rows records"
  figures "after" "$bench" "$dir" "$runs"
  [[ -n $before ]] && figures "before" "$before" "$dir" "$before_runs"
  rm -rf "$dir"
done
