#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The score grid's growth curve: for 10,000 / 100,000 / 400,000 records, the main window's open
# and first screen with its peak memory, a scroll through every row and a sort by 总分 (this
# build), beside the whole grade read into the grid at once (the open before rows were fetched as
# they come into view), and marqivo-cli show of the whole grade and of one class and exam, beside
# another build's marqivo-cli (BEFORE_CLI, e.g. the main branch's). Medians of RUNS runs.
#   bench/browse/gridscale.sh BUILD_DIR [BEFORE_CLI]
set -euo pipefail
build=$(cd "$1" && pwd)
before=${2:-}
runs=${RUNS:-5}
bench=$build/bench/browse/bench_gridscale
cli=$build/src/cli/marqivo-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }
# Wall milliseconds and peak MiB of one command, as "ms MiB".
measure() {
  local start end kib
  start=$(date +%s%N)
  /usr/bin/time -o "$work/rss" -f '%M' "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  kib=$(tail -1 "$work/rss")
  echo "$(( (end - start) / 1000000 )) $(awk -v k="$kib" 'BEGIN {printf "%.1f", k / 1024}')"
}
cliFigures() { # label, cli, args...
  local label=$1 tool=$2; shift 2
  local out; out=$(for _ in $(seq "$runs"); do measure "$tool" "$@"; done)
  printf '    %-34s %8s ms %8s MiB\n' "$label" "$(awk '{print $1}' <<<"$out" | median)" "$(awk '{print $2}' <<<"$out" | median)"
}

for rows in 10000 100000 400000; do
  dir=$work/$rows; mkdir -p "$dir"; db=$dir/大年级.mdb
  "$bench" build "$db" "$rows"
  echo "== $rows records"
  w=$(for _ in $(seq "$runs"); do "$bench" window "$db"; done)
  e=$(for _ in $(seq "$runs"); do "$bench" eager "$db"; done)
  printf '  window open + first screen: %8s ms, peak %6s MiB   (whole grade into the grid: %8s ms, %6s MiB)\n' \
    "$(field open+first-screen-ms <<<"$w" | median)" "$(field open-peak-MiB <<<"$w" | median)" \
    "$(field eager-load-ms <<<"$e" | median)" "$(field peak-MiB <<<"$e" | median)"
  printf '  one screen after a jump:    %8s ms; a pass through all %s screens: %s ms\n' "$(field screen-ms <<<"$w" | median)" \
    "$(field screens <<<"$w" | median)" "$(field scroll-ms <<<"$w" | median)"
  printf '  sort by 总分:               %8s ms, peak after it %6s MiB\n' "$(field sort-ms <<<"$w" | median)" "$(field peak-MiB <<<"$w" | median)"
  echo "  marqivo-cli show (time includes process start):"
  # The CLI names a grade by its file name in the program directory.
  cliFigures "one class+exam (this build)" "$cli" --dir "$dir" show --db 大年级.mdb --exam 第1次考试 --class 初一.7班
  [[ -n $before ]] && cliFigures "one class+exam (before)" "$before" --dir "$dir" show --db 大年级.mdb --exam 第1次考试 --class 初一.7班
  cliFigures "whole grade (this build)" "$cli" --dir "$dir" show --db 大年级.mdb
  [[ -n $before ]] && cliFigures "whole grade (before)" "$before" --dir "$dir" show --db 大年级.mdb
done
