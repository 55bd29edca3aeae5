#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prepares a demo program directory: make-demo.sh BUILD_DIR DEMO_DIR
# DEMO_DIR receives copies of marqivo, marqivo-cli and the helper programs they start (the
# program directory is the directory of the executable, so they are copied, not linked), the
# help, the grade database 一年级.mdb filled through the real import with three exams of four
# classes, its Lssj.ini sections and the template workbook 成绩导入模板.xlsx that the build made.
# Re-running replaces the database cleanly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?BUILD_DIR}" && pwd)
demo=${2:?DEMO_DIR}
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3

for exe in src/app/marqivo src/cli/marqivo-cli; do
  [ -x "$build/$exe" ] || { echo "缺少 $build/$exe, 请先编译." >&2; exit 1; }
  install -m 755 "$build/$exe" "$demo/"
done
if [ -f "$build/helper-programs.txt" ]; then
  while IFS= read -r helper; do
    [ -n "$helper" ] || continue
    [ -x "$helper" ] || { echo "缺少 $helper, 请先编译." >&2; exit 1; }
    install -m 755 "$helper" "$demo/"
  done < "$build/helper-programs.txt"
fi
[ -f "$build/import-template.xlsx" ] || { echo "缺少 $build/import-template.xlsx, 请先编译." >&2; exit 1; }
install -m 644 "$build/import-template.xlsx" "$demo/成绩导入模板.xlsx"
if [ -d "$build/src/app/help" ]; then
  rm -rf "$demo/help"
  cp -r "$build/src/app/help" "$demo/help"
fi

# A fresh grade database and configuration each time.
rm -f "$demo/一年级.mdb" "$demo/一年级.mdb-journal" "$demo/Lssj.ini"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$root/demo/make_scores.py" "$work"

cli=("$demo/marqivo-cli" --dir "$demo")
account=(--db 一年级.mdb --user admin)
export MARQIVO_PASSWORD=60917 # the demo grade's published default password
"${cli[@]}" new-database 一年级 >/dev/null 2>&1
first=1
for sheet in "$work"/exam1.csv "$work"/exam2.csv "$work"/exam3.csv; do
  if [ $first = 1 ]; then
    # Full marks and main subjects (语数英 150, the others 100), saved as the full-mark window does.
    "${cli[@]}" import "$sheet" "${account[@]}" --full-marks 150,150,150,100,100,100,100,100,100 \
      --main-subjects 1,2,3 >/dev/null 2>"$work/import.log" || { cat "$work/import.log" >&2; exit 1; }
    first=0
  else
    "${cli[@]}" import "$sheet" "${account[@]}" >/dev/null 2>"$work/import.log" || { cat "$work/import.log" >&2; exit 1; }
  fi
done
echo "演示目录已准备好: $demo ($("${cli[@]}" show --db 一年级.mdb | tail -n +2 | wc -l) 条成绩)"
