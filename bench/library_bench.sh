#!/usr/bin/env bash
# Times the indexing of a large library: one small module that imports one module of a
# large library folder (by default the cisco folder of the corpus, 1,017 files, and its
# CISCO-SMI), run
#   - with the folder as a library (-l): every file of the library is read for its
#     module names, and the one module needed is taken and compiled;
#   - without -l: the imported module is absent, so the small module is only catalogued;
#   - with the input merged: the imported module's file copied beside the small module,
#     so the same two modules compile without any library;
# and prints each wall time (the median of KVQO_BENCH_ROUNDS runs, 3 unless set) and what
# the library adds over the merged input.
#
#   [KVQO_BENCH_ROUNDS=3] bench/library_bench.sh [build-dir] [library-folder] [module]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
library=$(cd "${2:-$here/../../shared/corpus/cisco}" && pwd)
module=${3:-CISCO-SMI}
rounds=${KVQO_BENCH_ROUNDS:-3}
tool=$build/bin/KvQoMibchk
[ -x "$tool" ] || { echo "no tool in $build/bin (build first)" >&2; exit 1; }
source_file=$(grep -l -m1 "^$module DEFINITIONS" "$library"/* 2>/dev/null | head -1 || true)
[ -n "$source_file" ] || { echo "no file of $library defines $module" >&2; exit 1; }
# An object identifier of the module to import: the first one it assigns.
symbol=$(sed -n 's/^\([a-z][A-Za-z0-9-]*\)[[:space:]]\+\(OBJECT IDENTIFIER\|MODULE-IDENTITY\).*/\1/p' \
  "$source_file" | head -1)
[ -n "$symbol" ] || { echo "no object identifier in $source_file" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
user="BENCH-USER-MIB DEFINITIONS ::= BEGIN
IMPORTS MODULE-IDENTITY FROM SNMPv2-SMI $symbol FROM $module;
benchUser MODULE-IDENTITY
 LAST-UPDATED \"202612010000Z\"
 ORGANIZATION \"bench\"
 CONTACT-INFO \"bench\"
 DESCRIPTION \"A module importing one module of a large library.\"
 ::= { $symbol 424242 }
END"
mkdir -p "$scratch/alone" "$scratch/merged"
printf '%s\n' "$user" >"$scratch/alone/bench-user.mib"
printf '%s\n' "$user" >"$scratch/merged/bench-user.mib"
cp "$source_file" "$scratch/merged/"

# One run into fresh output and work directories; prints its wall time in seconds.
timed_run() {
  local input=$1
  shift
  rm -rf "$scratch/out" "$scratch/work"
  mkdir -p "$scratch/out" "$scratch/work"
  local start end
  start=$(date +%s.%N)
  KVQO_REGISTRY=/nonexistent/registry.reg LC_ALL=C \
    "$tool" "$input" -o "$scratch/out" -w "$scratch/work" "$@" >/dev/null 2>"$scratch/err" ||
    { echo "run failed:" >&2; cat "$scratch/err" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.3f\n", $2 - $1 }'
}
median() { sort -n | awk '{ a[NR] = $0 } END { print a[int((NR + 1) / 2)] }'; }
# Runs one case `rounds` times; prints the median and the run's outcome from mib.log.
measure() {
  local name=$1
  shift
  local times=() t
  for ((i = 0; i < rounds; ++i)); do times+=("$(timed_run "$@")"); done
  t=$(printf '%s\n' "${times[@]}" | median)
  local ok ng undefined
  ok=$(grep -c '\[OK\]' "$scratch/out/mib.log" || true)
  ng=$(grep -c '\[NG\]' "$scratch/out/mib.log" || true)
  undefined=$(grep -c '^Undefined -->' "$scratch/out/mib.log" || true)
  printf '%-34s %8.3f s   [OK] %d, [NG] %d, undefined %d\n' "$name" "$t" "$ok" "$ng" "$undefined"
  echo "$t" >"$scratch/$name.time"
}

files=$(find "$library" -maxdepth 1 -type f | wc -l)
printf '%s: %d files; the input imports %s from %s (%s)\n' "$library" "$files" "$symbol" \
  "$module" "$(basename "$source_file")"
printf '%d processors, %d round(s) per figure (the median)\n\n' "$(nproc)" "$rounds"
measure "with -l (library indexed)" "$scratch/alone" -l "$library"
measure "without -l (module absent)" "$scratch/alone"
measure "input merged (no library)" "$scratch/merged"
echo
awk -v l="$(cat "$scratch/with -l (library indexed).time")" \
  -v m="$(cat "$scratch/input merged (no library).time")" -v n="$files" \
  'BEGIN { printf "the library adds %.3f s over the merged input (%.2f ms per library file)\n", l - m, (l - m) * 1000 / n }'
