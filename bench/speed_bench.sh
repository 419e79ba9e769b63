#!/usr/bin/env bash
# Runs side by side on one input folder and prints wall time, CPU time (user + system) and
# peak memory of each:
#   - the tool with -j 1 and with its default (one compiler per processor), each with its
#     compile server (the default) and with one compiler process per module (-noserver);
#     and with its default -j with compile workers (-workers);
#   - the floor of a process-per-module compile on libsmi: one `smidump -f mosy` process
#     per file, one after another;
#   - pysmi's mibdump to JSON (nothing fetched from the network).
# and the ratios tool/floor and tool/pysmi. Peak memory is that of the largest single
# process (for the tool: its own process, its compile server or one of its compilers).
#
#   [KVQO_BENCH_ROUNDS=3] bench/speed_bench.sh <mib-folder>
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
input=$(cd "${1:?usage: bench/speed_bench.sh <mib-folder>}" && pwd)
tool=$root/${KVQO_BUILD_DIR:-build}/bin/KvQoMibchk
[ -x "$tool" ] || scripts/setup.sh >/dev/null
command -v smidump >/dev/null || { echo "smidump is missing (package smitools)" >&2; exit 1; }
if ! command -v mibdump >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq python3-pysmi >/dev/null
fi
install=$(dirname "$(dirname "$tool")")
export KVQO_REGISTRY=/nonexistent/registry.reg

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/in"
cp "$input"/* "$scratch/in/" 2>/dev/null || true
files=$(find "$scratch/in" -maxdepth 1 -type f | wc -l)

# Runs a command under GNU time; prints "wall cpu peak_kb".
measure() {
  local out=$scratch/time.txt
  /usr/bin/time -f '%e %U %S %M' -o "$out" "$@" >/dev/null 2>&1 || true
  # The last line: GNU time puts a line about a failing status in front.
  tail -n 1 "$out" | awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }'
}

run_tool() {
  local tag=$1
  shift
  rm -rf "$scratch/out-$tag" "$scratch/work-$tag"
  mkdir -p "$scratch/out-$tag" "$scratch/work-$tag"
  measure "$tool" "$scratch/in" -o "$scratch/out-$tag" -w "$scratch/work-$tag" "$@"
}

floor() {
  mkdir -p "$scratch/floor"
  for f in "$scratch"/in/*; do
    SMIPATH="$scratch/in:$install/mibs" smidump -k -f mosy "$f" >"$scratch/floor/out" 2>/dev/null || true
  done
}
export -f floor
export scratch install

# pysmi finds modules by name: one link per module header of every input file.
mkdir -p "$scratch/byname" "$scratch/pysmi" "$scratch/borrow"
python3 "$root/bench/link_modules_by_name.py" "$scratch/in" "$scratch/byname"
modules=$(ls "$scratch/byname" | sed 's/\.my$//')
pysmi() {
  rm -rf "$scratch/pysmi" && mkdir -p "$scratch/pysmi"
  measure env http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 mibdump \
    --mib-source="file://$scratch/byname" --mib-source="file://$install/mibs" \
    --mib-borrower="file://$scratch/borrow" --destination-format=json \
    --destination-directory="$scratch/pysmi" --ignore-errors $modules
}

# Each configuration runs KVQO_BENCH_ROUNDS times (3 unless set), the rounds taking turns,
# so that a busy moment of the machine falls on all of them alike; each row is the run of
# median wall time.
rounds=${KVQO_BENCH_ROUNDS:-3}
for ((r = 0; r < rounds; r++)); do
  run_tool p1 -j 1 -noserver >>"$scratch/p1.times"
  run_tool pd -noserver >>"$scratch/pd.times"
  run_tool j1 -j 1 >>"$scratch/j1.times"
  run_tool jd >>"$scratch/jd.times"
  run_tool wd -workers >>"$scratch/wd.times"
  measure bash -c floor >>"$scratch/fl.times"
  pysmi >>"$scratch/py.times"
done
median() { sort -n "$scratch/$1.times" | awk '{ a[NR] = $0 } END { print a[int((NR + 1) / 2)] }'; }
read -r p1_wall p1_cpu p1_mem < <(median p1)
read -r pd_wall pd_cpu pd_mem < <(median pd)
read -r j1_wall j1_cpu j1_mem < <(median j1)
read -r jd_wall jd_cpu jd_mem < <(median jd)
read -r wd_wall wd_cpu wd_mem < <(median wd)
read -r fl_wall fl_cpu fl_mem < <(median fl)
read -r py_wall py_cpu py_mem < <(median py)

ok_of() { grep -c ' \[OK\]$' "$scratch/out-$1/mib.log" || true; }
printf 'input: %s (%d files), %d processors, median of %d rounds\n' "$input" "$files" \
  "$(nproc)" "$rounds"
printf '%-34s %8s %8s %10s\n' "" "wall s" "cpu s" "peak MiB"
row() { printf '%-34s %8.2f %8.2f %10.1f\n' "$1" "$2" "$3" "$(awk -v k="$4" 'BEGIN { print k / 1024 }')"; }
row "tool -j 1 -noserver ($(ok_of p1) [OK])" "$p1_wall" "$p1_cpu" "$p1_mem"
row "tool -noserver ($(ok_of pd) [OK])" "$pd_wall" "$pd_cpu" "$pd_mem"
row "tool -j 1 ($(ok_of j1) [OK])" "$j1_wall" "$j1_cpu" "$j1_mem"
row "tool default ($(ok_of jd) [OK])" "$jd_wall" "$jd_cpu" "$jd_mem"
row "tool -workers ($(ok_of wd) [OK])" "$wd_wall" "$wd_cpu" "$wd_mem"
row "floor: smidump -f mosy per file" "$fl_wall" "$fl_cpu" "$fl_mem"
row "pysmi mibdump to JSON" "$py_wall" "$py_cpu" "$py_mem"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
printf 'tool / floor: -j 1 -noserver %s, -noserver %s, -j 1 %s, default %s\n' \
  "$(ratio "$p1_wall" "$fl_wall")" "$(ratio "$pd_wall" "$fl_wall")" \
  "$(ratio "$j1_wall" "$fl_wall")" "$(ratio "$jd_wall" "$fl_wall")"
printf 'tool -workers / tool default: %s times the wall time\n' "$(ratio "$wd_wall" "$jd_wall")"
printf 'pysmi / tool default: %s times the wall time, %s times the peak memory\n' \
  "$(ratio "$py_wall" "$jd_wall")" "$(ratio "$py_mem" "$jd_mem")"
for tag in p1 pd j1 wd; do
  cmp -s "$scratch/out-$tag/mib.log" "$scratch/out-jd/mib.log" ||
    echo "mib.log of $tag differs from the default run" >&2
done
