#!/bin/sh
# Runs the program on huge inputs: a file without any delimiter, and a file of one module
# repeated, at 64 MB, 300 MB and 1 GB (or the sizes given in MB). Prints wall time and
# peak resident set per run; both should grow with the size of the input, not with the
# number of modules in it, and memory should stay flat.
#
# usage: bench/bad_input_bench.sh [build-dir] [size-in-MB...]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
[ $# -gt 0 ] && shift
sizes=${*:-64 300 1024}
tool="$build/bin/KvQoMibchk"
[ -x "$tool" ] || { echo "no program at $tool (build it first)" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# No registry: the build's own mib directory is used.
export KVQO_REGISTRY="$scratch/none.reg"

module='REP-MIB DEFINITIONS ::= BEGIN IMPORTS enterprises FROM RFC1155-SMI; acme OBJECT IDENTIFIER ::= { enterprises 4242 } END'

# run <label> <size-MB>: the program on $scratch/in, timed.
run() {
  rm -rf "$scratch/out" "$scratch/work"
  mkdir -p "$scratch/out" "$scratch/work"
  status=0
  /usr/bin/time -o "$scratch/stats" -f "%e %M" \
    "$tool" "$scratch/in" -o "$scratch/out" -w "$scratch/work" >/dev/null 2>&1 || status=$?
  awk -v label="$1" -v mb="$2" -v s="$status" \
    '{ printf "%-22s %5d MB  wall %7.2f s  peak RSS %7.1f MiB  exit %d\n", label, mb, $1, $2 / 1024, s }' \
    "$scratch/stats"
}

for mb in $sizes; do
  bytes=$((mb * 1024 * 1024))
  rm -rf "$scratch/in"
  mkdir -p "$scratch/in"
  head -c "$bytes" /dev/zero | tr '\0' a >"$scratch/in/blob.txt"
  run "no delimiter" "$mb"

  rm -rf "$scratch/in"
  mkdir -p "$scratch/in"
  count=$((bytes / (${#module} + 1)))
  yes "$module" | head -n "$count" >"$scratch/in/rep.txt"
  run "one module repeated" "$mb"
done
