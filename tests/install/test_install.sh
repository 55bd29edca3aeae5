#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# test_install.sh BUILD_DIR DESKTOP_ID
# Installs the build under a temporary DESTDIR with the prefix /usr, checks that every file of
# an installation is there and valid, then runs the installed marqivo-cli as a new user would:
# first start (the data folder is made with an empty grade and the template), a new grade, an
# import with the password from a file, show. --dir is never seeded, and a portable copy in a
# folder its user cannot write keeps its grades in that user's data folder.
set -euo pipefail
build=$(cd "$1" && pwd)
id=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

DESTDIR="$work/dest" cmake --install "$build" --prefix /usr >/dev/null
usr="$work/dest/usr"
share="$usr/share/zemviamarqivo"

# Every file of the installation.
for f in bin/marqivo bin/marqivo-cli share/zemviamarqivo/help/index.html share/zemviamarqivo/成绩导入模板.xlsx \
         "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
         share/bash-completion/completions/marqivo-cli; do
  [ -f "$usr/$f" ] || fail "$f is not installed"
done
[ -x "$usr/bin/marqivo" ] && [ -x "$usr/bin/marqivo-cli" ] || fail "the programs are not executable"
ls "$usr"/share/man/man1/marqivo-cli.1* >/dev/null 2>&1 || fail "no manual page of marqivo-cli"
for size in 16 22 24 32 48 64 128 256; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  if command -v file >/dev/null; then
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon: $(file -b "$icon")"
  fi
done
while IFS= read -r helper; do
  [ -n "$helper" ] || continue
  [ -x "$usr/libexec/zemviamarqivo/$(basename "$helper")" ] || fail "helper $(basename "$helper") is not installed"
done < "$build/helper-programs.txt"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$usr/share/applications/$id.desktop" || fail "the desktop entry is not valid"
fi
grep -q '^Name=.*成绩' "$usr/share/applications/$id.desktop" || fail "the desktop entry has no Chinese name"
grep -q '^Categories=.*Education' "$usr/share/applications/$id.desktop" || fail "the desktop entry is not under Education"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "the metainfo is not valid"; }
fi

# The installed CLI as a new user.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
unset MARQIVO_PASSWORD
mkdir -p "$HOME"
cli="$usr/bin/marqivo-cli"
data="$XDG_DATA_HOME/ZemviaMarqivo"
out=$("$cli" databases 2>"$work/err") || fail "databases: $(cat "$work/err")"
[ "$out" = "一年级.mdb" ] || fail "a first start lists '$out'"
grep -q "已建立数据目录$data" "$work/err" || fail "the first start does not say where: $(cat "$work/err")"
[ -f "$data/一年级.mdb" ] && [ -f "$data/成绩导入模板.xlsx" ] || fail "the data folder is not seeded: $(ls "$data")"
cmp -s "$data/成绩导入模板.xlsx" "$share/成绩导入模板.xlsx" || fail "the template differs from the installed one"
[ -z "$("$cli" databases 2>&1 >/dev/null)" ] || fail "a second start says something"
"$cli" --help | grep -qF "$data" || fail "the help does not show the data folder"

"$cli" new-database 二年级 >"$work/out" 2>"$work/err" || fail "new-database: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "new-database wrote to standard output"
printf '成绩名称,班级,学号,考号,姓名,语文,数学\n期中,1班,01,K01,王一,90,80\n期中,1班,02,K02,李二,70,100\n' >"$work/期中.csv"
printf '60917\n' >"$work/password"
"$cli" import "$work/期中.csv" --db 二年级.mdb --user admin --password-file "$work/password" --full-marks 100,100 \
  >"$work/out" 2>"$work/err" || fail "import: $(cat "$work/err")"
shown=$("$cli" show --db 二年级.mdb --exam 期中 2>"$work/err") || fail "show: $(cat "$work/err")"
[ "$(printf '%s\n' "$shown" | wc -l)" = 3 ] || fail "show printed: $shown"
printf '%s\n' "$shown" | grep -q '^期中,1班,01,K01,王一,' || fail "show printed: $shown"
[ "$("$cli" databases)" = "$(printf '一年级.mdb\n二年级.mdb')" ] || fail "databases after new-database"

# An .xls workbook is read by the installed helper program; one that crashes libfreexl is a
# damaged workbook and changes nothing.
fixtures=$(cd "$(dirname "$0")/../fixtures/import" && pwd)
"$cli" new-database 三年级 >/dev/null 2>"$work/err" || fail "new-database: $(cat "$work/err")"
"$cli" import "$fixtures/scores.xls" --db 三年级.mdb --user admin --password-file "$work/password" \
  --full-marks 150,150,150 >"$work/out" 2>"$work/err" || fail "import of an .xls: $(cat "$work/err")"
[ "$("$cli" show --db 三年级.mdb | wc -l)" = 5 ] || fail "the .xls import stored: $("$cli" show --db 三年级.mdb)"
code=0
"$cli" import "$fixtures/crashes_freexl.xls" --db 三年级.mdb --user admin --password-file "$work/password" \
  >"$work/out" 2>"$work/err" || code=$?
[ "$code" = 1 ] && grep -q 'crashes_freexl.xls已经损坏' "$work/err" || fail "a crashing .xls ended with $code: $(cat "$work/err")"
[ "$("$cli" show --db 三年级.mdb | wc -l)" = 5 ] || fail "the crashing .xls changed the grade"

# --dir is used as it is: a folder that is not there is refused, never made.
code=0
"$cli" --dir "$work/elsewhere" databases >"$work/out" 2>"$work/err" || code=$?
[ "$code" = 1 ] && grep -q '找不到程序目录' "$work/err" || fail "--dir of a missing folder ended with $code: $(cat "$work/err")"
[ ! -s "$work/out" ] && [ ! -e "$work/elsewhere" ] || fail "--dir was made or seeded"
mkdir "$work/elsewhere"
"$cli" --dir "$work/elsewhere" databases >"$work/out" 2>"$work/err" || fail "--dir databases: $(cat "$work/err")"
[ ! -s "$work/out" ] && [ -z "$(ls -A "$work/elsewhere")" ] || fail "--dir was seeded"

# The window program takes the same decision and the same option.
win="$usr/bin/marqivo"
"$win" --version | grep -q '^marqivo (ZemviaMarqivo) ' || fail "marqivo --version"
"$win" --help | grep -q -- '--dir' || fail "marqivo --help"
code=0; "$win" --no-such-option >/dev/null 2>&1 || code=$?
[ "$code" = 2 ] || fail "marqivo with a wrong option exits $code"
if command -v timeout >/dev/null; then
  code=0; timeout 5 "$win" --dir "$work/window-given" >/dev/null 2>&1 || code=$?
  [ "$code" = 124 ] && [ ! -e "$work/window-given" ] || fail "marqivo --dir ended with $code or was seeded"
  code=0; env XDG_DATA_HOME="$work/window-home" timeout 5 "$win" >/dev/null 2>&1 || code=$?
  [ "$code" = 124 ] && [ -f "$work/window-home/ZemviaMarqivo/一年级.mdb" ] ||
    fail "the installed window program did not make its data folder ($code)"
fi

# A portable copy in a folder its user cannot write. An administrator writes anywhere, so the
# copy then runs as an ordinary user.
portable="$work/portable"
mkdir -p "$portable" "$work/user"
cp "$usr/bin/marqivo-cli" "$portable/"
chmod 755 "$work"
chmod 555 "$portable"
as_user=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null; then
    chown 65534:65534 "$work/user"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  else
    echo "no setpriv: the read-only case is left out" >&2
    exit 0
  fi
fi
out=$(env HOME="$work/user" XDG_DATA_HOME="$work/user/share" "${as_user[@]}" "$portable/marqivo-cli" databases 2>"$work/err") ||
  fail "portable databases: $(cat "$work/err")"
[ "$out" = "一年级.mdb" ] && [ -f "$work/user/share/ZemviaMarqivo/一年级.mdb" ] ||
  fail "a read-only portable copy keeps its grades in '$out' $(cat "$work/err")"
[ -z "$(ls -A "$portable" | grep -v '^marqivo-cli$')" ] || fail "the read-only folder was written"
echo "installed and ran in $usr"
