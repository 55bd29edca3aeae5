#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts a PostgreSQL server for the school's shared grades:
#   scripts/start-server.sh DIR PORT [--listen ADDRESS]
# DIR holds the cluster (made on first start) and the server's socket; PORT is its TCP port.
# Without --listen the server only answers this computer (127.0.0.1 and the socket), and those
# connections are trusted. With --listen ADDRESS (for example 0.0.0.0) other computers may connect
# over the network and log in with a password (scram-sha-256): set it with
#   psql "<printed connection>" -c '\password marqivo'
# and keep it in each computer's ~/.pgpass, never in Lssj.ini.
# The last line printed is the connection string for "数据库服务器" in Lssj.ini or --server; it
# never holds a password.
set -euo pipefail

usage() { echo "usage: $0 DIR PORT [--listen ADDRESS]" >&2; exit 2; }
[ $# -ge 2 ] || usage
dir=$1
port=$2
shift 2
listen=
while [ $# -gt 0 ]; do
  case $1 in
    --listen) [ $# -ge 2 ] || usage; listen=$2; shift 2 ;;
    *) usage ;;
  esac
done
case $port in ''|*[!0-9]*) usage ;; esac

pgbin=${PG_BIN:-}
if [ -z "$pgbin" ]; then
  for candidate in /usr/lib/postgresql/*/bin; do
    [ -x "$candidate/initdb" ] && pgbin=$candidate
  done
fi
[ -n "$pgbin" ] && [ -x "$pgbin/initdb" ] || { echo "PostgreSQL (initdb) is not installed: run scripts/install-deps.sh" >&2; exit 1; }

# PostgreSQL refuses to run as root: the cluster belongs to an unprivileged system user.
run_as=()
owner=$(id -un)
if [ "$(id -u)" = 0 ]; then
  owner=${MARQIVO_PG_USER:-marqivo-pg}
  if ! id "$owner" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner"
  fi
  run_as=(runuser -u "$owner" --)
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
[ "$(id -u)" = 0 ] && chown "$owner" "$dir"
chmod 700 "$dir"
if ! "${run_as[@]}" test -x "$dir"; then
  echo "$owner cannot reach $dir: every folder above it must be open to other users (chmod o+x)" >&2
  exit 1
fi
data=$dir/data
role=marqivo
database=marqivo

if [ ! -f "$data/PG_VERSION" ]; then
  "${run_as[@]}" "$pgbin/initdb" -D "$data" -U "$owner" --auth-local=peer --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
fi

# Who may connect: this computer without a password, the network (with --listen) only with one.
{
  echo "local all all trust"
  echo "host all all 127.0.0.1/32 trust"
  echo "host all all ::1/128 trust"
  if [ -n "$listen" ]; then
    echo "host all all 0.0.0.0/0 scram-sha-256"
    echo "host all all ::/0 scram-sha-256"
  fi
} >"$data/pg_hba.conf"
addresses=127.0.0.1
[ -n "$listen" ] && addresses="127.0.0.1,$listen"
[ "$listen" = "0.0.0.0" ] || [ "$listen" = "*" ] && addresses='*'

"${run_as[@]}" "$pgbin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 \
  -o "-p $port -k $dir -c listen_addresses='$addresses' -c password_encryption=scram-sha-256" start >/dev/null ||
  { tail -n 20 "$dir/server.log" >&2; exit 1; }

psql=("${run_as[@]}" "$pgbin/psql" -h "$dir" -p "$port" -U "$owner" -d postgres -v ON_ERROR_STOP=1 -qAt)
if [ "$("${psql[@]}" -c "select count(*) from pg_roles where rolname='$role'")" = 0 ]; then
  "${psql[@]}" -c "create role $role login createdb" >/dev/null
fi
if [ "$("${psql[@]}" -c "select count(*) from pg_database where datname='$database'")" = 0 ]; then
  "${psql[@]}" -c "create database $database owner $role encoding 'UTF8' template template0" >/dev/null
fi

echo "host=127.0.0.1 port=$port dbname=$database user=$role"
