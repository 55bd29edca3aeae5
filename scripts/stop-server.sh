#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stops the server that scripts/start-server.sh started in DIR:  scripts/stop-server.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$(cd "$1" && pwd)
data=$dir/data
[ -f "$data/postmaster.pid" ] || { echo "no server is running in $dir" >&2; exit 0; }
pgbin=${PG_BIN:-}
if [ -z "$pgbin" ]; then
  for candidate in /usr/lib/postgresql/*/bin; do
    [ -x "$candidate/pg_ctl" ] && pgbin=$candidate
  done
fi
run_as=()
if [ "$(id -u)" = 0 ]; then
  run_as=(runuser -u "$(stat -c %U "$data")" --)
fi
"${run_as[@]}" "$pgbin/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
