#!/usr/bin/env bash
# Interrupts the tool at many points of a run on a whole MIB folder, finishes a run into
# the same directories after each interruption, and compares what it leaves with a fresh
# run: the report mib.log and every file of the output and work directories, byte for
# byte (mib.err grows across runs by design and is left out).
#
#   bench/interrupted_run_bench.sh <mib-folder> [rounds]     (default: 12 rounds)
#
# Prints one line per round (signal, kill point, run time, differences) and a total.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:?usage: bench/interrupted_run_bench.sh <mib-folder> [rounds]}
rounds=${2:-12}
tool=${KVQO_BUILD_DIR:-build}/bin/KvQoMibchk
[ -x "$tool" ] || scripts/setup.sh >/dev/null
export KVQO_REGISTRY=/nonexistent/registry.reg

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
in=$scratch/in
mkdir -p "$in" "$scratch/fresh-out" "$scratch/fresh-work" "$scratch/out" "$scratch/work"
cp "$folder"/* "$in"/ 2>/dev/null || true

# Digest of what a run leaves: one line per file, its name and its hash.
digest() {
  (cd "$1" && find . -path ./mib.err -prune -o -type f -print0 | sort -z |
     xargs -0 -r sha256sum)
  (cd "$2" && find . -path ./tmp -prune -o -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

start=$(date +%s.%N)
"$tool" "$in" -o "$scratch/fresh-out" -w "$scratch/fresh-work" >/dev/null 2>&1
fresh_time=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
digest "$scratch/fresh-out" "$scratch/fresh-work" >"$scratch/fresh.digest"
files=$(wc -l <"$scratch/fresh.digest")
printf 'folder %s: fresh run %.2f s, %d result files\n' "$folder" "$fresh_time" "$files"

differences=0
for ((i = 1; i <= rounds; i++)); do
  sig=$([ $((i % 2)) -eq 0 ] && echo INT || echo KILL)
  # Kill points spread over the whole run, the regularization and the compile loop alike.
  point=$(awk -v t="$fresh_time" -v i="$i" -v n="$rounds" 'BEGIN { printf "%.3f", t * i / (n + 1) }')
  setsid "$tool" "$in" -o "$scratch/out" -w "$scratch/work" >/dev/null 2>&1 &
  pid=$!
  sleep "$point"
  kill -s "$sig" -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  while kill -0 -- "-$pid" 2>/dev/null; do sleep 0.01; done
  "$tool" "$in" -o "$scratch/out" -w "$scratch/work" >/dev/null 2>&1
  digest "$scratch/out" "$scratch/work" >"$scratch/run.digest"
  diff_lines=$(diff "$scratch/fresh.digest" "$scratch/run.digest" | grep -c '^[<>]' || true)
  differences=$((differences + diff_lines))
  printf 'round %2d: SIG%-4s at %6.2f s, differences %d\n' "$i" "$sig" "$point" "$diff_lines"
done
printf 'total: %d interrupted runs, %d differences\n' "$rounds" "$differences"
[ "$differences" -eq 0 ]
