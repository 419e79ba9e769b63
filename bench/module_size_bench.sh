#!/usr/bin/env bash
# Times one generated module of N OBJECT-TYPEs under one root (the shape of the large
# vendor modules), for N = 5,000 to 80,000 doubling, through
#   - libsmi alone: `smilint -l 0` (Debian's smitools);
#   - mosy: one `mosy -o` process, as the tool runs it with -noserver;
#   - the whole tool: one run on a folder holding only the module;
#   - pysmi: `mibdump` to JSON (Debian's python3-pysmi; installed with apt-get when
#     missing, skipped with a message when that fails);
# and prints each wall time (the median of KVQO_BENCH_ROUNDS runs, 3 unless set) and its
# ratio to the time of the size before. A program whose run took longer than
# KVQO_BENCH_MAX_SECONDS (60 unless set) is not run on the larger sizes ("skipped").
#
# With KVQO_BENCH_ORDER=random the objects are defined in a random order of their
# sub-identifiers (the same order on every run), instead of in ascending order.
#
#   [KVQO_BENCH_SIZES="5000 10000"] [KVQO_BENCH_ROUNDS=3] [KVQO_BENCH_ORDER=random] \
#     bench/module_size_bench.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
tool=$build/bin/KvQoMibchk
mosy=$build/bin/mosy
base=$build/mibs
[ -x "$tool" ] && [ -x "$mosy" ] || { echo "no tool or mosy in $build/bin (build first)" >&2; exit 1; }
[ -d "$base" ] || { echo "no base modules in $base (build first)" >&2; exit 1; }
sizes=${KVQO_BENCH_SIZES:-5000 10000 20000 40000 80000}
rounds=${KVQO_BENCH_ROUNDS:-3}
limit=${KVQO_BENCH_MAX_SECONDS:-60}
order=${KVQO_BENCH_ORDER:-ascending}

if ! command -v smilint >/dev/null; then
  echo "smilint is missing (package smitools): libsmi alone is skipped" >&2
fi
if ! command -v mibdump >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq python3-pysmi \
    >/dev/null 2>&1 || true
  command -v mibdump >/dev/null ||
    echo "mibdump is missing and python3-pysmi could not be installed: pysmi is skipped" >&2
fi
export KVQO_REGISTRY=/nonexistent/registry.reg

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# generate <n> <file>: BIG-MIB with n scalars numbered 1..n under bigObjects, defined in
# ascending or in random order of their numbers.
generate() {
  awk -v n="$1" -v order="$order" 'BEGIN {
    for (i = 1; i <= n; i++) arc[i] = i
    if (order == "random") {
      srand(1)
      for (i = n; i > 1; i--) { j = int(rand() * i) + 1; t = arc[i]; arc[i] = arc[j]; arc[j] = t }
    }
    print "BIG-MIB DEFINITIONS ::= BEGIN"
    print "IMPORTS MODULE-IDENTITY, OBJECT-TYPE, Integer32, enterprises FROM SNMPv2-SMI;"
    print "bigMib MODULE-IDENTITY"
    print "    LAST-UPDATED \"202401010000Z\""
    print "    ORGANIZATION \"Benchmark\""
    print "    CONTACT-INFO \"Benchmark\""
    print "    DESCRIPTION \"A module of many objects under one root.\""
    print "    REVISION \"202401010000Z\""
    print "    DESCRIPTION \"The first version.\""
    print "    ::= { enterprises 99999 }"
    print "bigObjects OBJECT IDENTIFIER ::= { bigMib 1 }"
    for (i = 1; i <= n; i++) {
      printf "bigObject%d OBJECT-TYPE\n    SYNTAX Integer32\n    MAX-ACCESS read-only\n", i
      printf "    STATUS current\n    DESCRIPTION \"Object %d.\"\n    ::= { bigObjects %d }\n", i, arc[i]
    }
    print "END"
  }' >"$2"
}

# measure <command...>: prints the wall time in seconds, "-" when the command failed
# (exit status above 1: mosy and the tool exit 1 for a module with errors).
measure() {
  local start end status=0
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$scratch/stderr.txt" || status=$?
  end=$(date +%s.%N)
  if [ "$status" -gt 1 ]; then
    echo "-"
    return
  fi
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

run_smilint() { SMIPATH="$1:$base" measure smilint -l 0 "$1/BIG-MIB.my"; }
run_mosy() {
  rm -rf "$scratch/mosy" && mkdir -p "$scratch/mosy"
  (cd "$scratch/mosy" && measure "$mosy" -o "$scratch/mosy/BIG-MIB.DEFS" "$1/BIG-MIB.my")
}
run_tool() {
  rm -rf "$scratch/out" "$scratch/work" && mkdir -p "$scratch/out" "$scratch/work"
  measure "$tool" "$1" -o "$scratch/out" -w "$scratch/work"
}
run_pysmi() {
  rm -rf "$scratch/pysmi" "$scratch/borrow" && mkdir -p "$scratch/pysmi" "$scratch/borrow"
  measure env http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 mibdump \
    --mib-source="file://$1" --mib-source="file://$base" \
    --mib-borrower="file://$scratch/borrow" --destination-format=json \
    --destination-directory="$scratch/pysmi" --ignore-errors BIG-MIB
}

programs=(smilint mosy tool pysmi)
declare -A available=([smilint]=1 [mosy]=1 [tool]=1 [pysmi]=1)
command -v smilint >/dev/null || available[smilint]=
command -v mibdump >/dev/null || available[pysmi]=
declare -A previous

printf '%d processors, objects in %s order, %d round(s) per figure (the median),\n' \
  "$(nproc)" "$order" "$rounds"
printf 'wall seconds and the ratio to the size before\n'
printf '%8s' objects
for p in "${programs[@]}"; do printf ' %16s' "$p"; done
printf '\n'
for n in $sizes; do
  dir=$scratch/in-$n
  mkdir -p "$dir"
  generate "$n" "$dir/BIG-MIB.my"
  printf '%8d' "$n"
  for p in "${programs[@]}"; do
    if [ -z "${available[$p]}" ]; then
      printf ' %16s' "skipped"
      continue
    fi
    : >"$scratch/times"
    for ((r = 0; r < rounds; r++)); do "run_$p" "$dir" >>"$scratch/times"; done
    t=$(sort -n "$scratch/times" | awk '{ a[NR] = $0 } END { print a[int((NR + 1) / 2)] }')
    if [ "$t" = "-" ]; then
      printf ' %16s' "failed"
      available[$p]=
      continue
    fi
    ratio=$(awk -v a="$t" -v b="${previous[$p]:-}" 'BEGIN { if (b > 0) printf "x%.1f", a / b }')
    printf ' %16s' "$(printf '%.3f %s' "$t" "$ratio")"
    previous[$p]=$t
    awk -v t="$t" -v l="$limit" 'BEGIN { exit !(t > l) }' && available[$p]=
  done
  printf '\n'
done
# The tool's result on the largest size run: the module must have compiled.
if [ -f "$scratch/out/mib.log" ] && ! grep -q 'BIG-MIB \[OK\]' "$scratch/out/mib.log"; then
  echo "the tool did not compile BIG-MIB:" >&2
  cat "$scratch/out/mib.log" >&2
fi
