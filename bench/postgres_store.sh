# bench/http --store postgres, sourced by bench/http once the memory-store server runs on
# $server_port: the same read scenarios on a server with the database store, measured right after
# the memory store's each time, then saves/s of 1 and 8 editors on both stores at 10,000 and
# 100,000 revisions of history. The database is a throwaway cluster in $work (a socket folder
# and no TCP listener), stopped on exit.

pgbin=/usr/lib/postgresql/15/bin
[ -x "$pgbin/initdb" ] || { echo "bench: needs postgresql (scripts/bootstrap --test)" >&2; exit 1; }
mkdir -p "$work/pg"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$work/pg"
  as_postgres() { runuser -u postgres -- "$@"; }
else
  as_postgres() { "$@"; }
fi
pg_port=18432
pg_pid_file="$work/pg/data/postmaster.pid"
as_postgres "$pgbin/initdb" -D "$work/pg/data" -U postgres -A trust -E UTF8 --no-locale \
  >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }
as_postgres "$pgbin/pg_ctl" start -w -t 30 -D "$work/pg/data" -l "$work/pg/server.log" \
  -o "-k $work/pg -p $pg_port -c listen_addresses=''" >/dev/null ||
  { cat "$work/pg/server.log" >&2; exit 1; }
pg_stop() {
  [ -f "$pg_pid_file" ] && as_postgres "$pgbin/pg_ctl" stop -w -D "$work/pg/data" -m fast >/dev/null 2>&1
  return 0
}
db_pid=""
trap 'kill $server_pid $db_pid 2>/dev/null || true; wait 2>/dev/null; pg_stop; rm -rf "$work"' EXIT
psql_in() {  # database, SQL
  "$pgbin/psql" -h "$work/pg" -p "$pg_port" -U postgres -d "$1" -qtAc "$2"
}

start_db_server() {  # database
  taskset -c "$server_cpus" env -i TZ=UTC VEMRA_HTTP_ADDR=127.0.0.1:0 VEMRA_STORE=postgres \
    VEMRA_POSTGRES_URL="host=$work/pg port=$pg_port user=postgres dbname=$1" \
    VEMRA_DEMO_PASSWORD_ZADU=bench-pw "$server_bin" 2>>"$work/db.log" &
  db_pid=$!
  db_port=$(port_of "$db_pid")
  wait_for "http://127.0.0.1:$db_port/health"
}
stop_db_server() { kill "$db_pid"; wait "$db_pid" 2>/dev/null || true; db_pid=""; }

psql_in postgres "CREATE DATABASE reads"
start_db_server reads
for port in $server_port $db_port; do measure "http://127.0.0.1:$port/api/content" 64 2 >/dev/null; done

echo "reads: the memory store, then the database store at once (ratio: database/memory)"
printf '%-48s %5s %10s %10s %8s %8s %8s %8s %6s\n' scenario conn memory/s db/s mem_p50 db_p50 \
  mem_p99 db_p99 ratio
read_case() {  # path connections
  local ar ap50 ap99 aerr br bp50 bp99 berr
  read -r ar ap50 ap99 aerr <<<"$(measure "http://127.0.0.1:$server_port$1" "$2" "$duration")"
  read -r br bp50 bp99 berr <<<"$(measure "http://127.0.0.1:$db_port$1" "$2" "$duration")"
  printf '%-48s %5s %10.0f %10.0f %8s %8s %8s %8s %6.2f\n' "$1" "$2" "$ar" "$br" "$ap50" "$bp50" \
    "$ap99" "$bp99" "$(awk -v a="$br" -v b="$ar" 'BEGIN {print a / b}')"
  [ "$aerr" = none ] || echo "  memory store errors: ${aerr//_/ }"
  [ "$berr" = none ] || echo "  database store errors: ${berr//_/ }"
}
for s in "${scenarios[@]}"; do read_case "$s" 64; done
read_case "/api/content" 256
stop_db_server
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""

# Saves: one of zadu's articles saved in a loop by wrk connections running bench/edit.lua.
article="/api/content/lab-note-178-spring-boot-endpoint"
file="$work/saves/content.json"
mkdir -p "$work/saves"
start_file_server() {
  taskset -c "$server_cpus" env -i TZ=UTC VEMRA_HTTP_ADDR=127.0.0.1:0 \
    VEMRA_CONTENT_FILE="$file" VEMRA_DEMO_PASSWORD_ZADU=bench-pw "$server_bin" \
    2>>"$work/file.log" &
  server_pid=$!
  server_port=$(port_of "$server_pid")
  wait_for "http://127.0.0.1:$server_port/health"
}
stop_file_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""; }
saves() {  # port editors
  local token
  local reply
  reply=$(curl -s -w ' %{http_code}' -H 'Content-Type: application/json' \
    -d '{"username":"zadu","password":"bench-pw"}' "http://127.0.0.1:$1/api/auth/sudo" || true)
  token=$(echo "$reply" | sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')
  if [ -z "$token" ]; then
    echo "saves: demo sign-in failed on port $1: ${reply:-no answer}" >&2
    tail -n 5 "$work/file.log" "$work/db.log" >&2
    exit 1
  fi
  BENCH_TOKEN="$token" taskset -c "$client_cpus" wrk -t1 -c"$2" -d"${duration}s" \
    -s "$ROOT/bench/edit.lua" "http://127.0.0.1:$1$article" >"$work/saves.out" 2>&1
  local errors
  errors=$(awk '/Non-2xx|Socket errors/ {print}' "$work/saves.out" | tr '\n' ' ')
  echo "$(awk '/Requests\/sec/ {printf "%.0f", $2}' "$work/saves.out")${errors:+ ($errors)}"
}

# Both stores start from the seed; the history then grows to each size, the file by the helper
# and the database by one INSERT of revisions as large as the file's (about 1.6 KB each).
psql_in postgres "CREATE DATABASE saves"
start_db_server saves
stop_db_server
start_file_server
stop_file_server
grown=0
echo
echo "saves/s of one article saved in a loop"
printf '%-10s %8s %12s %12s\n' revisions editors memory/s database/s
for size in 10000 100000; do
  "$history_tool" "$file" $((size - grown))
  psql_in saves "INSERT INTO revisions (content_id, slug, operation, created_at, snapshot)
    SELECT 1, NULL, 'updated', '2024-01-01T00:00:00Z', repeat('x', 1600)
    FROM generate_series(1, $((size - grown)))" >/dev/null
  grown=$size
  for editors in 1 8; do
    start_file_server
    memory=$(saves "$server_port" "$editors")
    stop_file_server
    start_db_server saves
    database=$(saves "$db_port" "$editors")
    stop_db_server
    printf '%-10s %8s %12s %12s\n' "$size" "$editors" "$memory" "$database"
  done
done
echo
echo "date: $(date -u +%Y-%m-%d), cores: ${#cpus[@]} (servers on $server_cpus, wrk on $client_cpus)"
