#!/usr/bin/env bash
# The Windows build under Wine on one input folder: wall time of a fresh run with compile
# workers (the default on Windows) and with one compiler process per module (-noserver),
# each the median of KVQO_BENCH_ROUNDS runs (3 unless set) taking turns, and their ratio;
# then whether the two runs gave the same mib.log, mib.err, .my, .DEFS and .MIB files.
# Needs dist/KvQoMibchk-win64 (scripts/build_windows.sh).
#
#   [KVQO_BENCH_ROUNDS=3] bench/wine_bench.sh <mib-folder> [tool option...]
set -euo pipefail
cd "$(dirname "$0")/.."
input=$(cd "${1:?usage: bench/wine_bench.sh <mib-folder> [tool option...]}" && pwd)
shift
tool=$PWD/dist/KvQoMibchk-win64/bin/KvQoMibchk.exe
[ -f "$tool" ] || { echo "$tool is missing: run scripts/build_windows.sh" >&2; exit 1; }

scratch=$(mktemp -d)
. scripts/wine_prefix.sh
trap 'stop_wine_prefix; rm -rf "$scratch"' EXIT
start_wine_prefix "$scratch/wine" >/dev/null 2>&1
mkdir -p "$scratch/in"
cp "$input"/* "$scratch/in/" 2>/dev/null || true
win() { winepath -w "$1" 2>/dev/null; }

# run <tag> <option...>: one fresh run into out-<tag>, work-<tag>; prints its wall time.
run() {
  local tag=$1
  shift
  rm -rf "$scratch/out-$tag" "$scratch/work-$tag"
  mkdir -p "$scratch/out-$tag" "$scratch/work-$tag"
  local start end
  start=$(date +%s.%N)
  wine "$tool" "$(win "$scratch/in")" -o "$(win "$scratch/out-$tag")" \
    -w "$(win "$scratch/work-$tag")" "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

rounds=${KVQO_BENCH_ROUNDS:-3}
for ((r = 0; r < rounds; r++)); do
  run workers "$@" >>"$scratch/workers.times"
  run noserver -noserver "$@" >>"$scratch/noserver.times"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }'; }
workers=$(median "$scratch/workers.times")
noserver=$(median "$scratch/noserver.times")
files=$(find "$scratch/in" -maxdepth 1 -type f | wc -l)
echo "input: $input ($files files), $rounds rounds, median wall time under Wine"
printf '%-28s %8s s\n' "workers (default)" "$workers" "-noserver" "$noserver"
echo "noserver / workers: $(echo "scale=2; $noserver / $workers" | bc)"

same=yes
for f in mib.log mib.err; do
  if ! cmp -s "$scratch/out-noserver/$f" "$scratch/out-workers/$f"; then
    same=no
    echo "differs: $f (the last round's, -noserver first)"
    diff "$scratch/out-noserver/$f" "$scratch/out-workers/$f" | head -n 40 || true
  fi
done
for dir in out work; do
  while read -r name; do
    cmp -s "$scratch/$dir-workers/$name" "$scratch/$dir-noserver/$name" ||
      { same=no; echo "differs: $dir/$name"; }
  done < <(cd "$scratch/$dir-noserver" && ls | grep -E '\.(my|DEFS|MIB)$')
done
echo "same results: $same"
