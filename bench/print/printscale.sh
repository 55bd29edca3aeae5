#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Printing the score grid to PDF as the grade grows: for 10,000 / 100,000 / 400,000 records, the
# time of building the report and writing the PDF and the peak memory of the whole run (the
# window's open included, given apart), this build beside another build's bench_print (BEFORE,
# e.g. one of the main branch). Medians of RUNS runs (default 3).
#   bench/print/printscale.sh BUILD_DIR [BEFORE_BENCH] [ROWS,…]
set -euo pipefail
build=$(cd "$1" && pwd)
before=${2:-}
sizes=${3:-10000,100000,400000}
runs=${RUNS:-3}
bench=$build/bench/print/bench_print
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }
figures() { # label, bench, dir
  local out
  out=$(for _ in $(seq "$runs"); do "$2" print "$3" "$work/out.pdf" || echo "failed=1"; done)
  if grep -q failed=1 <<<"$out"; then printf '  %-8s failed\n' "$1"; return; fi
  printf '  %-8s source %-5s  print %9s ms (report %9s + PDF %9s)  peak %7s MiB (after the open %6s MiB)  %s pages\n' \
    "$1" "$(field source <<<"$out" | head -1)" "$(field print-ms <<<"$out" | median)" "$(field build-ms <<<"$out" | median)" \
    "$(field pdf-ms <<<"$out" | median)" "$(field peak-MiB <<<"$out" | median)" "$(field open-peak-MiB <<<"$out" | median)" \
    "$(field pages <<<"$out" | head -1)"
}

for rows in ${sizes//,/ }; do
  dir=$work/$rows; mkdir -p "$dir"
  "$bench" build "$dir" "$rows"
  echo "== $rows records"
  figures "after" "$bench" "$dir"
  [[ -n $before ]] && figures "before" "$before" "$dir"
  rm -rf "$dir"
done
