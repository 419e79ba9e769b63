#!/usr/bin/env bash
# The size of mib-report.html and the time headless Chromium takes to load it (and run its
# filter script), for a run on a folder of MIB files, or, with KVQO_BENCH_MODULES=N, on N
# generated modules of which every tenth fails and holds back the next nine (the scale of
# a whole public collection). Prints the page's size, the module count and the median load
# time of KVQO_BENCH_ROUNDS loads (3 unless set).
#
#   [KVQO_BENCH_MODULES=12000] [KVQO_BENCH_ROUNDS=3] bench/html_report_bench.sh [mib-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${KVQO_BUILD_DIR:-build}/bin/KvQoMibchk
[ -x "$tool" ] || { echo "build the tool first (scripts/setup.sh)" >&2; exit 1; }
[ -x /usr/bin/chromium ] || { echo "chromium is missing (apt-get install chromium)" >&2; exit 1; }
rounds=${KVQO_BENCH_ROUNDS:-3}
export KVQO_REGISTRY=/nonexistent/registry.reg LC_ALL=C

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/in" "$scratch/out" "$scratch/work"
if [ -n "${KVQO_BENCH_MODULES:-}" ]; then
  python3 - "$scratch/in" "$KVQO_BENCH_MODULES" <<'PY'
import sys
d, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    head = i - i % 10
    imports = "" if i == head else f"\n    gen{head} FROM GEN-{head}-MIB"
    broken = " ]" if i == head and i % 20 == 0 else ""
    with open(f"{d}/GEN-{i}-MIB.my", "w") as f:
        f.write(f"""GEN-{i}-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises, OBJECT-TYPE, Integer32 FROM SNMPv2-SMI{imports};
gen{i} OBJECT IDENTIFIER ::= {{ enterprises {i + 1} }}
gen{i}Value OBJECT-TYPE SYNTAX Integer32 MAX-ACCESS read-only STATUS current
    DESCRIPTION "generated" ::= {{ gen{i} 1{broken} }}
END
""")
PY
  label="$KVQO_BENCH_MODULES generated modules"
else
  folder=${1:?usage: bench/html_report_bench.sh <mib-folder> (or KVQO_BENCH_MODULES=N)}
  cp -r "$folder"/. "$scratch/in/"
  label=$folder
fi
"$tool" "$scratch/in" -o "$scratch/out" -w "$scratch/work" >/dev/null 2>&1
page=$scratch/out/mib-report.html
modules=$(grep -c '<tr data-name=' "$page" || true)

times=()
for ((r = 0; r < rounds; r++)); do
  start=$(date +%s%N)
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$scratch/profile-$r" --dump-dom "file://$page" >/dev/null 2>&1
  times+=($((($(date +%s%N) - start) / 1000000)))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")
printf '%s: mib-report.html %d bytes, %d modules, Chromium load %d ms (median of %d)\n' \
  "$label" "$(stat -c %s "$page")" "$modules" "$median" "$rounds"
