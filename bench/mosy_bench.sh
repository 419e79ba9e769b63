#!/bin/sh
# Times mosy on every module of the corpus rfc folder, one process per module as the tool
# runs it, beside smilint on the same files. Prints wall time, CPU time and the largest
# peak resident set of any one process, plus mosy's exit-code counts.
#
# usage: bench/mosy_bench.sh [build-dir] [corpus-rfc-dir]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rfc=${2:-$here/../../shared/corpus/rfc}
mosy="$build/bin/mosy"
[ -x "$mosy" ] || { echo "no mosy at $mosy (build the mosy target first)" >&2; exit 1; }
[ -d "$rfc" ] || { echo "no corpus at $rfc" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/out" "$work/tmp"

# Regularized copies named <module>.my (the word before the first DEFINITIONS), so that
# libsmi finds imports by module name. Files without a module are left out.
for f in "$rfc"/*; do
  m=$(awk '{ for (i = 1; i <= NF; i++) { if ($i ~ /^DEFINITIONS/ && prev != "") { print prev; exit } prev = $i } }' "$f")
  [ -n "$m" ] && cp "$f" "$work/src/$m.my"
done
count=$(ls "$work/src" | wc -l)

now() { date +%s.%N; }

# run <label> <command...>: the command once per module, "%M %U %S" of each collected.
run() {
  label=$1
  shift
  : >"$work/stats"
  : >"$work/codes"
  start=$(now)
  for f in "$work/src"/*.my; do
    m=$(basename "$f" .my)
    (cd "$work/tmp" && /usr/bin/time -a -o "$work/stats" -f "%M %U %S" "$@" "$m" "$f" >/dev/null 2>&1) || true
  done
  end=$(now)
  awk -v label="$label" -v n="$count" -v s="$start" -v e="$end" '
    /^[0-9]+ [0-9.]+ [0-9.]+$/ { if ($1 + 0 > peak) peak = $1 + 0; cpu += $2 + $3 }
    END { printf "%-8s %4d modules  wall %6.2f s  cpu %6.2f s  peak RSS %6.1f MiB (largest single process)\n",
          label, n, e - s, cpu, peak / 1024 }' "$work/stats"
}

# The wrapper shell is part of what /usr/bin/time measures for mosy; it is the same for
# both, so the commands are given the same shape.
run mosy sh -c '"$0" -o "$1/out/$2.DEFS" "$3"; echo $? >>"$1/codes"' "$mosy" "$work"
mv "$work/codes" "$work/mosy_codes"
run smilint sh -c 'SMIPATH="$1/src:$2" smilint -l 3 "$4"' smilint "$work" "$build/mibs"
echo "mosy exit codes:"
sort -n "$work/mosy_codes" | uniq -c | awk '{ printf "  exit %s: %s modules\n", $2, $1 }'
