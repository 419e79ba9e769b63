#!/usr/bin/env bash
# Sets up, builds, and runs the tool on the bundled example directory. The results go to
# build/example/out (modules, mib.log, mib.err) and build/example/work (.DEFS, .MIB).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
out=build/example/out
work=build/example/work
rm -rf build/example
mkdir -p "$out" "$work"
status=0
build/bin/KvQoMibchk example -o "$out" -w "$work" || status=$?
echo
echo "== exit status: $status"
echo "== $out:"
ls "$out"
echo "== $out/mib.log:"
cat "$out/mib.log" 2>/dev/null || true
echo "== $out/mib.err:"
cat "$out/mib.err" 2>/dev/null | tr -d '\r' || true
echo "== $work:"
ls "$work"
exit "$status"
