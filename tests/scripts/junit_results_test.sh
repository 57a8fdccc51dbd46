#!/usr/bin/env bash
# How scripts/test counts a CTest run: a crash and a missing executable are failures, a skip rule
# (GoogleTest's SKIPPED line) and a disabled test are skips. Runs a scratch CTest project.
set -uo pipefail
source="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cat >"$scratch/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(counts NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME fails COMMAND false)
add_test(NAME crashes COMMAND sh -c "kill -SEGV $$")
add_test(NAME has_no_executable COMMAND ${CMAKE_BINARY_DIR}/never_built)
add_test(NAME skips COMMAND sh -c "echo '[  SKIPPED ] no zone data'")
set_tests_properties(skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME is_disabled COMMAND false)
set_tests_properties(is_disabled PROPERTIES DISABLED ON)
CMAKE
# The project's generator: a machine that builds it has ninja, not necessarily make.
cmake -S "$scratch" -B "$scratch/build" -G Ninja >/dev/null || exit 1
ctest --test-dir "$scratch/build" --output-junit "$scratch/report.xml" >/dev/null 2>&1
expected="failed crashes
failed fails
failed has_no_executable
passed passes
skipped is_disabled
skipped skips"
actual="$("$source/scripts/junit-results" "$scratch/report.xml" | sort)"
if [ "$actual" != "$expected" ]; then
  printf 'FAIL: counted\n%s\ninstead of\n%s\n' "$actual" "$expected"
  exit 1
fi
echo "ok: crashes and missing executables count as failures, skips as skips"
