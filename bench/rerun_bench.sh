#!/usr/bin/env bash
# What a rerun into the same directories costs against a fresh run, on MIB folders merged
# into one input directory as a user would (name clashes get the folder's name in front):
#
#   fresh        a run into empty directories
#   unchanged    a rerun with nothing changed
#   leaf edit    a rerun after one OID of a module that no other module imports changed
#   base edit    a rerun after one OID of a module that 50 or more modules import changed
#                (the one of fewest such importers outside the installation; the script
#                prints how many import it)
#
# Prints each case's median wall time of KVQO_BENCH_ROUNDS runs (3 unless set; each round
# of an edit edits again), its share of the fresh run's, the .MIB files the run wrote (the
# modules compiled and converted again), and the size of the record against the output's.
#
#   [KVQO_BENCH_ROUNDS=3] bench/rerun_bench.sh [corpus-dir] [folder...]
#   (default: ../shared/corpus, every folder)
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-../shared/corpus}
[ $# -gt 0 ] && shift
folders=("$@")
if [ ${#folders[@]} -eq 0 ]; then
  for d in "$corpus"/*/; do folders+=("$(basename "$d")"); done
fi
rounds=${KVQO_BENCH_ROUNDS:-3}
tool=${KVQO_BUILD_DIR:-build}/bin/KvQoMibchk
[ -x "$tool" ] || { echo "build the tool first (scripts/setup.sh)" >&2; exit 1; }
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
export KVQO_REGISTRY=/nonexistent/registry.reg LC_ALL=C

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
in=$scratch/in
mkdir -p "$in"
for f in "${folders[@]}"; do
  for file in "$corpus/$f"/*; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    if [ -e "$in/$name" ]; then cp "$file" "$in/$f-$name"; else cp "$file" "$in/$name"; fi
  done
done

# The two modules to edit: a leaf, and the module with the most importers; file names and
# counts on stdout as "<leaf-file> <base-file> <base-module> <importers>".
read -r leaf base base_module importers < <(python3 - "$in" "$(dirname "$tool")/mib" <<'PY'
import os, re, sys
d, installed = sys.argv[1], sys.argv[2]
have = {n[:-5] for n in os.listdir(installed) if n.endswith(".DEFS")}
header = re.compile(rb"([A-Za-z][-A-Za-z0-9]*)\s+DEFINITIONS\s*::=\s*BEGIN")
module_of, imports_of = {}, {}
for name in sorted(os.listdir(d)):
    text = open(os.path.join(d, name), "rb").read()
    m = header.search(text)
    if not m or text.count(b"DEFINITIONS") != 1:
        continue
    module = m.group(1).decode()
    if module in have or not re.search(rb"::= \{ *[A-Za-z][-A-Za-z0-9]* +\d+ *\}", text):
        continue
    module_of[name] = module
    imp = re.search(rb"IMPORTS(.*?);", text, re.S)
    imports_of[module] = set(x.decode() for x in re.findall(rb"FROM\s+([A-Za-z][-A-Za-z0-9]*)",
                                                            imp.group(1))) if imp else set()
count = {}
for deps in imports_of.values():
    for m in deps:
        count[m] = count.get(m, 0) + 1
leaves = [n for n, m in module_of.items() if count.get(m, 0) == 0 and imports_of[m]]
wide = [nm for nm in module_of.items() if count.get(nm[1], 0) >= 50]
base = min(wide, key=lambda nm: count[nm[1]]) if wide else max(module_of.items(), key=lambda nm: count.get(nm[1], 0))
print(leaves[len(leaves) // 2], base[0], base[1], count.get(base[1], 0))
PY
)

# edit <file>: adds 1 to the number of the file's first "::= { parent N }".
edit() {
  python3 - "$in/$1" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, "rb").read()
text = re.sub(rb"(::= \{ *[A-Za-z][-A-Za-z0-9]* +)(\d+)", lambda m: m.group(1) + str(int(m.group(2)) + 1).encode(), text, count=1)
open(path, "wb").write(text)
PY
}

# run <dir-tag> [options]: one timed run; prints "<seconds> <.MIB files written>".
run() {
  local tag=$1
  shift
  mkdir -p "$scratch/$tag-out" "$scratch/$tag-work"
  touch "$scratch/marker"
  sleep 0.01
  local start end
  start=$(date +%s.%N)
  "$tool" "$in" -o "$scratch/$tag-out" -w "$scratch/$tag-work" "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')" \
    "$(find "$scratch/$tag-work" -name '*.MIB' -newer "$scratch/marker" | wc -l)"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# measure <label> <setup-command>: the median of the rounds, each after the setup.
fresh=
measure() {
  local label=$1 setup=$2 times=() compiled=0 result
  for ((i = 1; i <= rounds; i++)); do
    if [ "$label" = fresh ]; then rm -rf "$scratch/fresh-out" "$scratch/fresh-work"; fi
    eval "$setup"
    if [ "$label" = fresh ]; then result=$(run fresh); else result=$(run same); fi
    times+=("${result% *}")
    compiled=${result#* }
  done
  local t
  t=$(printf '%s\n' "${times[@]}" | median)
  [ "$label" = fresh ] && fresh=$t
  awk -v l="$label" -v t="$t" -v f="$fresh" -v c="$compiled" \
    'BEGIN { printf "%-12s %8.2f s %7.1f %%   %5d .MIB written\n", l, t, 100 * t / f, c }'
}

files=$(find "$in" -type f | wc -l)
echo "input: ${folders[*]} ($files files); $rounds rounds each, median wall time"
echo "leaf: $leaf; base: $base ($base_module, imported by $importers modules)"
measure fresh ":"
run same >/dev/null  # the directories of the reruns, with their record
measure unchanged ":"
measure "leaf edit" "edit '$leaf'"
measure "base edit" "edit '$base'"
record=$(stat -c %s "$scratch/same-work/mib.state")
output=$(du -sb --exclude=mib.state "$scratch/same-out" "$scratch/same-work" | awk '{ s += $1 } END { print s }')
awk -v r="$record" -v o="$output" \
  'BEGIN { printf "record      %8.2f MB  %6.2f %% of the output (%.1f MB)\n", r / 1e6, 100 * r / o, o / 1e6 }'
