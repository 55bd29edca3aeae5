#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# start-server.sh for a school network (--listen): it answers on the given address as well,
# other computers must log in with a scram-sha-256 password, passwords are stored as scram
# verifiers, and the printed connection string holds no password. Usage mistakes exit 2.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/marqivo-listen.XXXXXX")
chmod 711 "$dir"
trap 'bash "$root/scripts/stop-server.sh" "$dir/cluster" >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for args in "" "$dir/c" "$dir/c 12ab" "$dir/c 5432 --listen" "$dir/c 5432 --other x"; do
  code=0
  # shellcheck disable=SC2086
  bash "$root/scripts/start-server.sh" $args >/dev/null 2>&1 || code=$?
  [ "$code" = 2 ] || fail "start-server.sh $args exited $code, not 2"
done

for attempt in 1 2 3 4 5; do
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  if out=$(bash "$root/scripts/start-server.sh" "$dir/cluster" "$port" --listen 127.0.0.2 2>"$dir/log"); then
    break
  fi
  bash "$root/scripts/stop-server.sh" "$dir/cluster" >/dev/null 2>&1 || true
  out=
done
[ -n "$out" ] || { cat "$dir/log" >&2; fail "the server did not start"; }
conninfo=$(printf '%s\n' "$out" | tail -n 1)
[ "$conninfo" = "host=127.0.0.1 port=$port dbname=marqivo user=marqivo" ] || fail "last line: $conninfo"
case $out in *password*) fail "a password was printed" ;; esac

hba=$dir/cluster/data/pg_hba.conf
grep -qx 'host all all 0.0.0.0/0 scram-sha-256' "$hba" || fail "the network does not need a scram password"
grep -qx 'host all all ::/0 scram-sha-256' "$hba" || fail "the IPv6 network does not need a scram password"
if grep -E '^host' "$hba" | grep -v -E '127\.0\.0\.1/32|::1/128' | grep -qv scram-sha-256; then
  fail "a network line without scram-sha-256"
fi

pgbin=
for candidate in /usr/lib/postgresql/*/bin; do [ -x "$candidate/psql" ] && pgbin=$candidate/; done
# Answers on the network address too.
[ "$("${pgbin}psql" "host=127.0.0.2 port=$port dbname=marqivo user=marqivo" -Atc 'select 1')" = 1 ] ||
  fail "no answer on 127.0.0.2"
# A password the administrator sets is kept as a scram verifier.
"${pgbin}psql" "$conninfo" -qc "alter role marqivo password 'school-secret'"
[ "$("${pgbin}psql" "$conninfo" -Atc 'show password_encryption')" = scram-sha-256 ] || fail "password_encryption"
echo "ok"
