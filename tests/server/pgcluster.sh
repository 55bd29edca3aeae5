#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tests' throwaway PostgreSQL cluster:  pgcluster.sh start|stop STATE
# start: a cluster in a new temporary folder on a free port (scripts/start-server.sh); STATE/dir
# names the folder and STATE/conninfo holds the connection string the tests read.
# stop: stops it and removes the folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
action=$1
state=$2
# A second role that must give its password (scram-sha-256) even from this computer, as every
# computer of a school network does: the tests of the login's password prompt use it. The
# password is the tests' own and guards nothing.
password_role() {
  local cluster=$1 port=$2 owner run_as=() pgbin=
  owner=$(id -un)
  if [ "$(id -u)" = 0 ]; then
    owner=${MARQIVO_PG_USER:-marqivo-pg}
    run_as=(runuser -u "$owner" --)
  fi
  for candidate in /usr/lib/postgresql/*/bin; do
    [ -x "$candidate/psql" ] && pgbin=$candidate
  done
  local psql=("${run_as[@]}" "${pgbin:+$pgbin/}psql" -h "$cluster" -p "$port" -U "$owner" -d postgres
    -v ON_ERROR_STOP=1 -qAt)
  "${psql[@]}" -c "create role marqivo_pw login password 'test-only'" \
    -c "grant create on database marqivo to marqivo_pw"
  sed -i '1i host all marqivo_pw 127.0.0.1/32 scram-sha-256' "$cluster/data/pg_hba.conf"
  "${psql[@]}" -c "select pg_reload_conf()" >/dev/null
}

case $action in
  start)
    mkdir -p "$state"
    rm -f "$state/conninfo" "$state/dir"
    dir=$(mktemp -d "${TMPDIR:-/tmp}/marqivo-pgtest.XXXXXX")
    chmod 711 "$dir" # the cluster belongs to an unprivileged user when this runs as root
    echo "$dir" >"$state/dir"
    # A free port now may be taken a moment later by another run: try a few.
    for attempt in 1 2 3 4 5; do
      port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
      if out=$(bash "$root/scripts/start-server.sh" "$dir/cluster" "$port" 2>"$state/start.log"); then
        password_role "$dir/cluster" "$port" >>"$state/start.log" 2>&1 || { cat "$state/start.log" >&2; exit 1; }
        printf '%s\n' "$out" | tail -n 1 >"$state/conninfo"
        cat "$state/conninfo"
        exit 0
      fi
      bash "$root/scripts/stop-server.sh" "$dir/cluster" >/dev/null 2>&1 || true
    done
    cat "$state/start.log" >&2
    exit 1
    ;;
  stop)
    [ -f "$state/dir" ] || exit 0
    dir=$(cat "$state/dir")
    bash "$root/scripts/stop-server.sh" "$dir/cluster" || true
    case $dir in */marqivo-pgtest.*) rm -rf "$dir" ;; esac
    rm -f "$state/dir" "$state/conninfo"
    ;;
  *)
    echo "usage: $0 start|stop STATE" >&2
    exit 2
    ;;
esac
