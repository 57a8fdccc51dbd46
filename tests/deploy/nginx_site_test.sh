#!/usr/bin/env bash
# The nginx site of deploy/: it passes `nginx -t` with a certificate made here, under a prefix in
# a temporary folder; then, served by nginx on sockets in that folder in front of two stand-ins (a
# backend that echoes the single-sign-on headers it receives, a sign-in gateway that accepts two
# people by cookie), it forwards the shared token exactly for signed-in requests and never a
# client's copy, and the name of the person the gateway signed in, never a name a client sent.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
site="$root/deploy/nginx/vemra-server.conf"
for tool in nginx openssl curl; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/bootstrap --test)"; exit 1; }
done

work="$(mktemp -d)"
chmod 755 "$work"  # nginx's workers run as another user when it is started by root
nginx_pid=""
trap '[ -z "$nginx_pid" ] || kill "$nginx_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/ssl" "$work/logs"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=backlog.example.org" \
  -keyout "$work/ssl/privkey.pem" -out "$work/ssl/fullchain.pem" 2>"$work/openssl.log" ||
  { cat "$work/openssl.log"; echo "FAIL: could not make a certificate"; exit 1; }
token="test-shared-token"
sed "s|REPLACE-WITH-THE-SHARED-TOKEN|$token|" "$root/deploy/nginx/sso-token.conf.example" \
  >"$work/sso-token.conf"

# The site's two listeners and the two stand-ins listen on sockets in the temporary folder, not on
# TCP ports: a port that is free when chosen can be taken by another process before nginx binds
# it (nginx cannot be told port 0), while a socket path of our own folder cannot be taken at all.
http_socket="$work/http.sock" tls_socket="$work/tls.sock"
backend_socket="$work/backend.sock" gateway_socket="$work/gateway.sock"

# The site as installed, with its files moved into the prefix and its addresses onto the sockets.
sed -e "s|/etc/ssl/vemra/|$work/ssl/|g" -e "s|/etc/nginx/vemra/|$work/|g" \
  -e "s|listen 80;|listen unix:$http_socket;|" -e "s|listen 443 ssl http2;|listen unix:$tls_socket ssl http2;|" \
  -e "/listen \[::\]/d" \
  -e "s|server 127.0.0.1:8080;|server unix:$backend_socket;|" \
  -e "s|server 127.0.0.1:4180;|server unix:$gateway_socket;|" "$site" >"$work/site.conf"
if grep -v '^\s*#' "$work/site.conf" | grep -q '/etc/'; then
  echo "FAIL: the site refers to files the test does not provide"; exit 1
fi
cat >"$work/nginx.conf" <<CONF
pid $work/nginx.pid;
error_log $work/logs/error.log;
daemon off;
events {}
http {
    access_log off;
    include $work/site.conf;
    server {
        listen unix:$backend_socket;
        default_type text/plain;
        location = /api/who { return 200 "user=[\$http_x_sso_user]"; }
        location / { return 200 "sso=[\$http_x_sso_token]"; }
    }
    map \$cookie_session \$gateway_user {
        signed-in alice;
        bob-signed-in bob;
        default "";
    }
    server {
        listen unix:$gateway_socket;
        location = /check {
            if (\$gateway_user = "") { return 401; }
            add_header X-Auth-Request-User \$gateway_user;
            return 204;
        }
    }
}
CONF

nginx_cmd=(nginx -p "$work" -e "$work/logs/error.log" -c "$work/nginx.conf")
if ! "${nginx_cmd[@]}" -t -q 2>"$work/check.log"; then
  cat "$work/check.log"; echo "FAIL: nginx -t rejects the site"; exit 1
fi

"${nginx_cmd[@]}" 2>"$work/logs/start.log" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null --unix-socket "$backend_socket" "http://backend/" && break
  kill -0 "$nginx_pid" 2>/dev/null || { cat "$work/logs/"*.log; echo "FAIL: nginx did not start"; exit 1; }
  sleep 0.05
done

failed=0
# The header the backend received for one request over TLS, given extra curl arguments.
seen() {
  curl -sk --max-time 5 --unix-socket "$tls_socket" "$@" \
    "https://backlog.example.org/api/auth/session"
}
expect() {  # description, expected, actual
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected $2, got $3"; failed=1; fi
}
expect "a signed-in request carries the shared token" "sso=[$token]" "$(seen -b session=signed-in)"
expect "a client's own header is replaced for a signed-in request" "sso=[$token]" \
  "$(seen -b session=signed-in -H 'X-SSO-Token: forged')"
expect "a request that is not signed in carries no header" "sso=[]" "$(seen)"
expect "a client's copy of the header never passes" "sso=[]" "$(seen -H "X-SSO-Token: $token")"
# The person the backend was told of for one request over TLS, given extra curl arguments.
who() {
  curl -sk --max-time 5 --unix-socket "$tls_socket" "$@" "https://backlog.example.org/api/who"
}
expect "the gateway's first person reaches the server" "user=[alice]" "$(who -b session=signed-in)"
expect "the gateway's second person is another" "user=[bob]" "$(who -b session=bob-signed-in)"
expect "a signed-in client cannot name someone else" "user=[bob]" \
  "$(who -b session=bob-signed-in -H 'X-SSO-User: alice')"
expect "a request that is not signed in names nobody" "user=[]" "$(who -H 'X-SSO-User: alice')"
expect "plain HTTP is sent to TLS" "301 https://backlog.example.org/api/auth/session" \
  "$(curl -s -o /dev/null -w '%{http_code} %{redirect_url}' --unix-socket "$http_socket" \
     "http://backlog.example.org/api/auth/session")"
exit "$failed"
