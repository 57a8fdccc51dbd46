#!/usr/bin/env bash
# scripts/check-format passes a formatted tree and names the one file that is not.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
git init -q .
cp "$here/.clang-format" .
printf 'int twice(int x) { return 2 * x; }\n' > formatted.cpp
git add . && git -c user.name=t -c user.email=t@t commit -q -m start
"$here/scripts/check-format" "$work" >out.txt || { echo "FAIL: a formatted tree was refused"; cat out.txt; exit 1; }
printf 'int  thrice( int x ){return 3*x;}\n' > unformatted.cpp
git add unformatted.cpp
if "$here/scripts/check-format" "$work" >out.txt; then
  echo "FAIL: an unformatted file passed"; exit 1
fi
grep -qx 'not formatted: unformatted.cpp' out.txt || { echo "FAIL: the file was not named"; cat out.txt; exit 1; }
! grep -q 'formatted.cpp$' <(grep -v unformatted out.txt) || { echo "FAIL: a formatted file was named"; exit 1; }
echo ok
