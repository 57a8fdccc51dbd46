# shellcheck shell=bash
# Sourced by the whole-server benchmarks (which run with set -euo pipefail): loopback ports from
# the kernel, so that a run never measures a server that another run, or anything else on the
# machine, left on a fixed port. A server is told port 0 and its port is read back from the socket
# it holds. nginx cannot be told port 0: it gets a port that nothing listens on and that the
# kernel never gives to outgoing connections, and is started again on another one when it did
# not end up the only listener there.

# The listeners (state 0A) on 127.0.0.1, as "<port> <socket inode>" lines.
loopback_listeners() {
  awk 'function number(hex,   n, i) {
         for (i = 1; i <= length(hex); i++)
           n = n * 16 + index("0123456789ABCDEF", substr(hex, i, 1)) - 1
         return n
       }
       $4 == "0A" && substr($2, 1, 9) == "0100007F:" { print number(substr($2, 10)), $10 }' \
    /proc/net/tcp
}

# The loopback ports that process $1 listens on, one a line.
listening_ports() {  # pid
  local held
  # Nothing when the process has ended.
  held=$(find "/proc/$1/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n' || true)
  loopback_listeners | awk -v held="$held" \
    'BEGIN { n = split(held, inodes, "\n"); for (i = 1; i <= n; i++) mine[inodes[i]] = 1 }
     $2 in mine { print $1 }'
}

# Waits until process $1 listens on a loopback port and prints it; fails when the process ends
# first or does not listen within 15 s.
port_of() {  # pid
  local port
  for _ in $(seq 300); do
    port=$(listening_ports "$1" | head -n 1)
    if [ -n "$port" ]; then echo "$port"; return 0; fi
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  echo "process $1 did not listen on a loopback port" >&2
  return 1
}

# The highest port below the kernel's range for outgoing connections that nothing listens on.
unused_port() {
  local low
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range
  loopback_listeners | awk -v low="$low" \
    '{ used[$1] = 1 } END { for (p = low - 1; p > 1024; p--) if (!(p in used)) { print p; exit } }'
}

# Runs "$@" in the background (a command that listens on the port in $port, read when it starts)
# until it alone listens there; sets $port and $started_pid. Fails after five starts that did not
# get their port.
start_on_unused_port() {  # command...
  local ours all
  for _ in 1 2 3 4 5; do
    port=$(unused_port)
    "$@" &
    started_pid=$!
    for _ in $(seq 300); do
      # Every listener on the port is this process's (nginx opens one per worker).
      ours=$(listening_ports "$started_pid" | grep -cx "$port" || true)
      all=$(loopback_listeners | awk -v p="$port" '$1 == p' | wc -l)
      [ "$ours" -gt 0 ] && [ "$ours" -eq "$all" ] && return 0
      kill -0 "$started_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$started_pid" 2>/dev/null || true
    wait "$started_pid" 2>/dev/null || true
  done
  echo "no free loopback port for: $*" >&2
  return 1
}
