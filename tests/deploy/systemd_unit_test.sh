#!/usr/bin/env bash
# The systemd unit of deploy/ passes `systemd-analyze verify` without a single complaint, in a
# root folder made here that holds the system's own units, a stand-in for the installed
# executable and the example environment file; and that file lists every variable the server
# reads.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
unit="$root/deploy/vemra-server.service"
socket_unit="$root/deploy/vemra-server.socket"
env_file="$root/deploy/vemra-server.env"
command -v systemd-analyze >/dev/null ||
  { echo "FAIL: systemd-analyze is not installed (scripts/bootstrap --test)"; exit 1; }
[ -d /usr/lib/systemd/system ] || { echo "FAIL: no /usr/lib/systemd/system to verify against"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/usr/lib/systemd" "$work/etc/systemd/system" "$work/etc/vemra" "$work/usr/local/bin"
cp -r /usr/lib/systemd/system "$work/usr/lib/systemd/"
cp "$unit" "$socket_unit" "$work/etc/systemd/system/"
cp "$env_file" "$work/etc/vemra/vemra-server.env"
exec_start="$(sed -n 's/^ExecStart=//p' "$unit")"
printf '#!/bin/sh\n' >"$work$exec_start"
chmod 755 "$work$exec_start"

failed=0
# verify only warns about unknown keys or bad values and still exits 0: any output fails.
if ! systemd-analyze verify --root="$work" vemra-server.service vemra-server.socket \
     >"$work/verify.log" 2>&1 ||
   [ -s "$work/verify.log" ]; then
  cat "$work/verify.log"; echo "FAIL: systemd-analyze verify complains about the unit"; failed=1
fi

for key in DynamicUser=yes StateDirectory=vemra-server ProtectSystem=strict NoNewPrivileges=yes \
           Restart=on-failure EnvironmentFile=/etc/vemra/vemra-server.env; do
  grep -qx "$key" "$unit" || { echo "FAIL: the unit lacks $key"; failed=1; }
done
grep -qE '^MemoryMax=[0-9]+[KMG]$' "$unit" || { echo "FAIL: the unit sets no MemoryMax"; failed=1; }
# A restart keeps the socket: the service needs it, and it listens where nginx's upstream points;
# the stop waits longer than the server's own 10 s for the requests in flight.
grep -qx "Requires=vemra-server.socket" "$unit" || { echo "FAIL: the unit does not use the socket"; failed=1; }
grep -qx "ListenStream=127.0.0.1:8080" "$socket_unit" ||
  { echo "FAIL: the socket does not listen where nginx's upstream points"; failed=1; }
grep -q "server 127.0.0.1:8080;" "$root/deploy/nginx/vemra-server.conf" ||
  { echo "FAIL: nginx's upstream is not the socket's address"; failed=1; }
stop="$(sed -n 's/^TimeoutStopSec=\([0-9]*\)s$/\1/p' "$unit")"
[ -n "$stop" ] && [ "$stop" -gt 10 ] || { echo "FAIL: TimeoutStopSec must exceed the 10 s drain"; failed=1; }
# The content file must live where the service may write: its state directory.
grep -q '^VEMRA_CONTENT_FILE=/var/lib/vemra-server/' "$env_file" ||
  { echo "FAIL: the example puts the content file outside the state directory"; failed=1; }

# Every variable of the settings table appears in the example, and nothing else does.
read_vars="$(grep -ohE '"VEMRA_[A-Z0-9_]+"' "$root"/src/config/settings.hpp | tr -d '"' | sort -u)"
listed_vars="$(grep -oE '^VEMRA_[A-Z0-9_]+=' "$env_file" | tr -d '=' | sort -u)"
if [ -z "$read_vars" ] || [ "$read_vars" != "$listed_vars" ]; then
  echo "FAIL: the example environment file and the configuration disagree:"
  diff <(echo "$read_vars") <(echo "$listed_vars") || true
  failed=1
fi

[ "$failed" -eq 0 ] && echo "ok: systemd unit and environment example"
exit "$failed"
