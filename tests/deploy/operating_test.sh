#!/usr/bin/env bash
# The README's "Operating it" section, run as written: its shell blocks, in order, in one shell,
# against a throwaway installation (the paths it names moved into a temporary folder, systemctl a
# stand-in that runs the server as the unit would, a throwaway PostgreSQL). Between the blocks the
# site is checked: an edit made before the first backup survives every restore, move and upgrade,
# and every stop ends the server with status 0.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${VEMRA_SERVER_BIN:?VEMRA_SERVER_BIN names the executable}"
pgbin=/usr/lib/postgresql/15/bin
for tool in curl "$pgbin/initdb" "$pgbin/pg_dump"; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/bootstrap --test)"; exit 1; }
done

work="$(mktemp -d)"
chmod 755 "$work"
cleanup() {
  [ ! -f "$work/run/pid" ] || kill -KILL "$(cat "$work/run/pid")" 2>/dev/null || true
  [ ! -f "$work/pg/data/postmaster.pid" ] ||
    as_postgres "$pgbin/pg_ctl" stop -D "$work/pg/data" -m immediate >/dev/null 2>&1 || true
  rm -rf "$work"
}
if [ "$(id -u)" -eq 0 ]; then as_postgres() { runuser -u postgres -- "$@"; }; else as_postgres() { "$@"; }; fi
trap cleanup EXIT
mkdir -p "$work/etc/vemra" "$work/var/lib/vemra-server" "$work/root" "$work/usr/local/bin" \
  "$work/build/release" "$work/bin" "$work/run" "$work/pg"
cp "$bin" "$work/usr/local/bin/vemra-server"
ln -s "$bin" "$work/build/release/vemra-server"

# The database: a private socket folder, no TCP listener.
[ "$(id -u)" -ne 0 ] || chown postgres "$work/pg"
pgport=$((30000 + RANDOM % 20000))
as_postgres "$pgbin/initdb" -D "$work/pg/data" -U postgres -A trust -E UTF8 --no-locale \
  >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log"; echo "FAIL: initdb"; exit 1; }
as_postgres "$pgbin/pg_ctl" start -w -t 30 -D "$work/pg/data" -l "$work/pg/server.log" \
  -o "-k $work/pg -p $pgport -c listen_addresses=''" >/dev/null ||
  { cat "$work/pg/server.log"; echo "FAIL: PostgreSQL did not start"; exit 1; }
as_postgres "$pgbin/createdb" -h "$work/pg" -p "$pgport" -U postgres vemra

port=$((20000 + RANDOM % 10000))
cat >"$work/etc/vemra/vemra-server.env" <<ENV
VEMRA_HTTP_ADDR=127.0.0.1:$port
VEMRA_STORE=memory
VEMRA_CONTENT_FILE=$work/var/lib/vemra-server/content.json
VEMRA_POSTGRES_URL="postgresql:///vemra?host=$work/pg&port=$pgport&user=postgres"
VEMRA_DEMO_PASSWORD_ZADU=operating-test
ENV

# systemctl start|stop|restart vemra-server, as the unit runs it: the environment file, the
# installed executable; the exit status of each stop is kept.
cat >"$work/bin/systemctl" <<SHIM
#!/usr/bin/env bash
set -eu
run="$work/run"
stop() {
  [ -f "\$run/pid" ] || return 0
  kill -TERM "\$(cat "\$run/pid")"
  for _ in \$(seq 600); do [ -f "\$run/status" ] && break; sleep 0.05; done
  [ -f "\$run/status" ] || { echo "systemctl: the server did not stop" >&2; exit 1; }
  cat "\$run/status" >>"\$run/stops"; rm -f "\$run/pid" "\$run/status"
}
start() {
  (set -a; . "$work/etc/vemra/vemra-server.env"; set +a
   exec setsid sh -c '"\$0" 2>>"$work/run/server.log" & echo \$! >"$work/run/pid"
     wait \$!; echo \$? >"$work/run/status"' "$work/usr/local/bin/vemra-server") \
    </dev/null >/dev/null &
  for _ in \$(seq 300); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/health" && return 0
    sleep 0.1
  done
  echo "systemctl: the server did not start" >&2; exit 1
}
case "\$1" in
  start) start ;; stop) stop ;; restart) stop; start ;;
  *) echo "systemctl: \$1 is not simulated" >&2; exit 1 ;;
esac
SHIM
chmod 755 "$work/bin/systemctl"
export PATH="$work/bin:$work/usr/local/bin:$pgbin:$PATH"

failed=0
api="http://127.0.0.1:$port/api"
title() { curl -sf "$api/content/built-with-ai" | grep -o '"title":"[^"]*"' || true; }
check() {  # description, expected, actual
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected $2, got $3"; failed=1; fi
}

# The site before the first block: one edit.
systemctl start vemra-server
token="$(curl -sf -X POST -d '{"username":"zadu","password":"operating-test"}' "$api/auth/sudo" |
  grep -o '"token":"[0-9a-f]*"' | cut -d'"' -f4)"
curl -sf -o /dev/null -X PUT -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
  -d '{"title":"Kept through operations","body":"b","status":"published"}' \
  "$api/content/built-with-ai"
check "the edit is made" '"title":"Kept through operations"' "$(title)"

# The section's blocks, its paths moved into the folder, each followed by a check.
section="$(sed -n '/^## Operating it$/,/^## /p' "$root/README.md")"
script="$work/operating.sh"
{
  echo "set -euo pipefail"
  awk -v work="$work" '
    /^```sh$/ { inside = 1; n++; next }
    /^```$/ && inside { inside = 0; print "after_block " n; next }
    inside {
      gsub("/etc/vemra/", work "/etc/vemra/"); gsub("/var/lib/vemra-server/", work "/var/lib/vemra-server/")
      gsub("/root/vemra-backups", work "/root/vemra-backups"); gsub("/usr/local/bin/", work "/usr/local/bin/")
      print
    }' <<<"$section"
} >"$script"
blocks="$(grep -c '^after_block ' "$script")"
check "the section has its seven blocks" 7 "$blocks"

store_line() { grep -o 'VEMRA profile: demo ([a-z-]*' "$work/run/server.log" | tail -n 1; }
after_block() {
  local kept; kept="$(title)"
  case "$1" in
    1) check "block 1 reads the settings" "vemra-server" "$(vemra-server --version | cut -d' ' -f1)" ;;
    2) check "block 2 backs up the file and the site" yes \
         "$([ -s "$work/root/vemra-backups/content.json" ] && grep -q '"formatVersion": 1' \
            "$work/root/vemra-backups/site.json" && echo yes)" ;;
    3) check "block 3 restores the memory store" '"title":"Kept through operations"' "$kept" ;;
    4) check "block 4 moves the site to PostgreSQL" "VEMRA profile: demo (postgres" "$(store_line)"
       check "the moved site keeps the edit" '"title":"Kept through operations"' "$kept" ;;
    5) check "block 5 restores the dump" '"title":"Kept through operations"' "$kept"
       check "the dump is made" yes "$([ -s "$work/root/vemra-backups/vemra.dump" ] && echo yes)" ;;
    6) check "block 6 moves the site back" "VEMRA profile: demo (in-memory" "$(store_line)"
       check "the site moved back keeps the edit" '"title":"Kept through operations"' "$kept" ;;
    7) check "block 7 upgrades in place" '"title":"Kept through operations"' "$kept" ;;
  esac
}
export -f after_block check title store_line
export work api
if ! (cd "$work" && bash "$script") >"$work/operating.log" 2>&1; then
  cat "$work/operating.log"; echo "FAIL: a block of the section failed"; failed=1
fi
grep -E '^(ok|FAIL): ' "$work/operating.log" || true
grep -q '^FAIL: ' "$work/operating.log" && failed=1
check "every stop ended the server with status 0" "0 0 0 0 0" "$(tr '\n' ' ' <"$work/run/stops" | sed 's/ $//')"
systemctl stop vemra-server
exit "$failed"
