#!/usr/bin/env bash
# scripts/check-format passes a formatted tree, names the one file that is not, and refuses a
# folder without C++ files rather than passing it.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$here/.clang-format" .
mkdir -p src build
printf 'int twice(int x) { return 2 * x; }\n' > src/formatted.cpp
# Build output is not the project's text.
printf 'int  built( ){return 1;}\n' > build/generated.cpp
"$here/scripts/check-format" "$work" >out.txt || { echo "FAIL: a formatted tree was refused"; cat out.txt; exit 1; }
printf 'int  thrice( int x ){return 3*x;}\n' > src/unformatted.cpp
if "$here/scripts/check-format" "$work" >out.txt; then
  echo "FAIL: an unformatted file passed"; exit 1
fi
[ "$(cat out.txt)" = "not formatted: src/unformatted.cpp" ] || { echo "FAIL: not exactly that file was named"; cat out.txt; exit 1; }
empty=$(mktemp -d "$work/empty.XXXX")
if "$here/scripts/check-format" "$empty" >/dev/null 2>&1; then
  echo "FAIL: a folder without C++ files passed"; exit 1
fi
echo ok
