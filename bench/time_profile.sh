#!/usr/bin/env bash
# Where the wall time of one run of the tool goes, from perf's samples (package
# linux-perf): the CPU time of the tool's own process, of its compile server and of the
# compile children; the share of the wall time in which no compiler runs (no sample of
# mosy in a slot of 5 ms: the regularize, order, convert and report work that nothing
# overlaps); and the functions the tool's own process spends most in.
#
#   bench/time_profile.sh <mib-folder> [tool option...]
set -euo pipefail
cd "$(dirname "$0")/.."
input=$(cd "${1:?usage: bench/time_profile.sh <mib-folder> [tool option...]}" && pwd)
shift
tool=$PWD/${KVQO_BUILD_DIR:-build}/bin/KvQoMibchk
[ -x "$tool" ] || scripts/setup.sh >/dev/null
command -v perf >/dev/null || { echo "perf is missing (package linux-perf)" >&2; exit 1; }
export KVQO_REGISTRY=/nonexistent/registry.reg

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/out" "$scratch/work"
rate=4000
perf record -q -F "$rate" -o "$scratch/perf.data" "$tool" "$input" -o "$scratch/out" \
  -w "$scratch/work" "$@" >/dev/null 2>&1 || true
perf script -i "$scratch/perf.data" -F comm,pid,time 2>/dev/null |
  awk -v rate="$rate" '
    {
      t = $3 + 0
      if (NR == 1) t0 = t
      slot = int((t - t0) * 200)
      if (slot > last) last = slot
      if ($1 == "mosy") {
        if (server == "") server = $2
        if ($2 == server) s++; else c++
        compiling[slot] = 1
      } else {
        own++
      }
    }
    END {
      idle = 0
      for (i = 0; i <= last; i++) if (!(i in compiling)) idle++
      printf "wall %.2f s (sampled)\n", (last + 1) / 200
      printf "CPU: tool %.2f s, compile server %.2f s, compiles %.2f s\n", own / rate, s / rate, c / rate
      printf "no compiler running: %.2f s, %.0f%% of the wall time\n", idle / 200, 100 * idle / (last + 1)
    }'
echo "the tool's own process, by function (share of its samples):"
perf script -i "$scratch/perf.data" -F comm,pid,ip,sym 2>/dev/null |
  awk '
    tool == "" && $1 == "KvQoMibchk" { tool = $2 }
    $2 == tool {
      n++
      sym = $4
      for (i = 5; i <= NF; i++) sym = sym " " $i
      count[substr(sym, 1, 70)]++
    }
    END { for (f in count) printf "%6.2f%%  %s\n", 100 * count[f] / n, f }' |
  sort -rn | head -15
