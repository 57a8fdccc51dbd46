#!/usr/bin/env bash
# The Prometheus files of deploy/: promtool accepts the alert rules, its rule tests show each
# alert firing on its figures, and every query of the dashboard description is valid PromQL
# (checked as recording rules, the one form promtool checks offline).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
rules="$root/deploy/prometheus/vemra-alerts.yml"
dashboard="$root/deploy/prometheus/dashboard.md"
command -v promtool >/dev/null ||
  { echo "FAIL: promtool is not installed (scripts/bootstrap --test)"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
promtool check rules "$rules" >"$work/check.log" 2>&1 ||
  { cat "$work/check.log"; echo "FAIL: promtool check rules refuses the alerts"; failed=1; }
promtool test rules "$root/tests/deploy/vemra-alerts.test.yml" >"$work/test.log" 2>&1 ||
  { cat "$work/test.log"; echo "FAIL: an alert does not fire as its rule test expects"; failed=1; }

# Each ```promql block of the dashboard becomes one recording rule.
awk '
  BEGIN { print "groups:\n  - name: dashboard\n    rules:" }
  /^```promql$/ { inside = 1; n++; printf "      - record: dashboard_query_%d\n        expr: |\n", n; next }
  /^```$/ { inside = 0; next }
  inside { print "          " $0 }
' "$dashboard" >"$work/dashboard.yml"
queries="$(grep -c '^```promql$' "$dashboard")"
if [ "$queries" -lt 10 ]; then
  echo "FAIL: the dashboard description holds $queries queries"; failed=1
elif ! promtool check rules "$work/dashboard.yml" >"$work/dashboard.log" 2>&1; then
  cat "$work/dashboard.log"; echo "FAIL: a query of the dashboard is not valid PromQL"; failed=1
fi

[ "$failed" -eq 0 ] && echo "ok: alert rules, their tests and $queries dashboard queries"
exit "$failed"
