#!/usr/bin/env bash
# Tests the Windows build (scripts/build_windows.sh) under Wine, in a throw-away Wine
# prefix:
#   - the unit tests built for Windows (ctest runs them through Wine);
#   - the installation directory read from the registry (keys written with `wine reg add`);
#   - "/" options and drive-letter paths on the command line;
#   - the run of example/ against this platform's run of the same folder (build/, made by
#     scripts/setup.sh): the same compile-order report but for CR LF line ends, the same
#     mib.err and byte-identical .DEFS and .MIB files; once more in Japanese, with the
#     installation, the input and two input files under Shift_JIS names whose second byte
#     is "\".
# Ends with the line "N passed, N failed" for these checks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win_build=${KVQO_WIN_BUILD_DIR:-build-win}
linux_tool=${KVQO_BUILD_DIR:-build}/bin/KvQoMibchk
dist=$root/dist/KvQoMibchk-win64

# Wine takes the code page of the Windows programs from the POSIX locale: the Shift_JIS
# test needs ja_JP.UTF-8 to exist.
scripts/ensure_packages.sh locales
if ! locale -a | grep -qix 'ja_JP.utf8'; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

scratch=$(mktemp -d)
trap 'stop_wine_prefix; [ -n "${KVQO_KEEP_SCRATCH:-}" ] || rm -rf "$scratch"' EXIT
. scripts/wine_prefix.sh
start_wine_prefix "$scratch/wine"

passed=0
failed=0
check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}

echo "== unit tests under Wine"
ctest_status=0
ctest --test-dir "$win_build" --output-on-failure -j"$(nproc)" --timeout 120 || ctest_status=$?
check "unit tests under Wine" test "$ctest_status" -eq 0

win() { winepath -w "$1" 2>/dev/null; }
tool=$dist/bin/KvQoMibchk.exe

# run <log> <args...>: the Windows tool under Wine, its standard output kept in <log>.
run() {
  local log=$1
  shift
  local status=0
  wine "$tool" "$@" >"$log" 2>&1 || status=$?
  # The scratch directory goes with the script: show what a failing run said.
  [ "$status" -eq 0 ] || { echo "exit $status; the last lines it wrote:"; tail -n 20 "$log"; }
  return "$status"
}

echo "== registry"
mkdir -p "$scratch/reg/in" "$scratch/install/mib" "$scratch/cluster/mib"
cp example/fw-power.txt "$scratch/reg/in/"
key='HKLM\SOFTWARE\Corvane\Kestrane\CurrentVersion'
trace() {  # trace <name>: a -d run; its mib directory line is line 2 of the trace
  rm -rf "$scratch/reg/in/out" "$scratch/reg/in/work"
  run "$scratch/reg/$1.txt" -d "$(win "$scratch/reg/in")" || true
  tr -d '\r' <"$scratch/reg/$1.txt" >"$scratch/reg/$1"
}
has_line() { grep -qxF -- "$2" "$1"; }
trace none
check "no key: the program's own folder" has_line "$scratch/reg/none" "$(win "$dist/bin")\\mib"
check "no key: the trace says why" grep -q '^RegOpenKeyEx ret = 2 FILE = ' "$scratch/reg/none"
wine reg add "$key" /v "DM FullPathName" /t REG_SZ /d "$(win "$scratch/install")" /f >/dev/null
trace main
check "main key: the registered folder" has_line "$scratch/reg/main" "$(win "$scratch/install")\\mib"
wine reg add "$key\\Cluster" /f >/dev/null
trace cluster_empty
check "cluster key without its value: the program's folder" \
  has_line "$scratch/reg/cluster_empty" "$(win "$dist/bin")\\mib"
check "cluster key without its value: the trace says why" \
  grep -q '^RegQueryValueEx ret = 2 FILE = ' "$scratch/reg/cluster_empty"
wine reg add "$key\\Cluster" /v "Cluster DM FullPathName" /t REG_SZ /d "$(win "$scratch/cluster")" \
  /f >/dev/null
trace cluster
check "cluster key: the cluster folder" has_line "$scratch/reg/cluster" "$(win "$scratch/cluster")\\mib"
wine reg delete "$key" /f >/dev/null

echo "== command line"
mkdir -p "$scratch/cl/o" "$scratch/cl/w"
run "$scratch/cl/log" "$(win "$scratch/reg/in")" "/O$(win "$scratch/cl/o")" /w "$(win "$scratch/cl/w")" /D ||
  true
check "/O, /w and /D as options" grep -q '^complete\.' "$scratch/cl/log"
check "/O attached: the output folder" test -f "$scratch/cl/o/FERNWOOD-POWER-MIB.my"

# same_results <windows-out> <windows-work> <linux-out> <linux-work> [code page of names]
same_results() {
  local wo=$1 ww=$2 lo=$3 lw=$4 cp=${5:-UTF-8} f ok=0
  # Every line of the Windows report ends in CR LF; without the CRs (and with file names
  # in UTF-8) it is the Linux one.
  if ! cmp -s <(tr -d '\r' <"$wo/mib.log" | iconv -f "$cp" -t UTF-8) "$lo/mib.log"; then
    echo "mib.log differs:"
    diff <(tr -d '\r' <"$wo/mib.log" | iconv -f "$cp" -t UTF-8) "$lo/mib.log" | head -20
    ok=1
  fi
  if [ "$(grep -c $'\r$' "$wo/mib.log")" != "$(wc -l <"$wo/mib.log")" ]; then
    echo "mib.log has lines without CR LF"
    ok=1
  fi
  cmp <(iconv -f "$cp" -t UTF-8 "$wo/mib.err") "$lo/mib.err" || ok=1
  for f in "$lw"/*.DEFS "$lw"/*.MIB; do
    cmp "$f" "$ww/$(basename "$f")" || ok=1
  done
  [ "$(ls "$ww" | grep -c '\.\(DEFS\|MIB\)$')" = "$(ls "$lw" | grep -c '\.\(DEFS\|MIB\)$')" ] || ok=1
  return $ok
}

echo "== example/"
mkdir -p "$scratch/lx/out" "$scratch/lx/work" "$scratch/wx/out" "$scratch/wx/work"
"$linux_tool" example -o "$scratch/lx/out" -w "$scratch/lx/work" >/dev/null
start=$(date +%s%N)
run "$scratch/wx/log" "$(win "$root/example")" -o "$(win "$scratch/wx/out")" -w "$(win "$scratch/wx/work")"
echo "example/ under Wine: $((($(date +%s%N) - start) / 1000000)) ms"
check "example/: the same results as on Linux" same_results "$scratch/wx/out" "$scratch/wx/work" \
  "$scratch/lx/out" "$scratch/lx/work"

# same_files <dir> <dir>: two Windows runs' output or work folders hold the same files,
# byte for byte (the report's times and folders, the run record and the scratch aside).
same_files() {
  diff -rq --exclude=tmp --exclude=mib.state --exclude='mib-report.*' "$1" "$2"
}
# mode_runs <name> <input> [VAR=value...]: runs the Windows tool on <input> with compile
# workers (its default, as there is no compile server) and with -noserver, into
# $scratch/<name>-workers and $scratch/<name>-noserver, printing the time of each.
mode_runs() {
  local name=$1 input=$2 mode
  shift 2
  for mode in workers noserver; do
    local d=$scratch/$name-$mode opt=()
    [ "$mode" = noserver ] && opt=(-noserver)
    mkdir -p "$d/out" "$d/work"
    start=$(date +%s%N)
    (
      for assignment in "$@"; do export "${assignment?}"; done
      run "$d/log" "$(win "$input")" "${opt[@]}" -o "$(win "$d/out")" -w "$(win "$d/work")"
    ) || true
    echo "$name under Wine, $mode: $((($(date +%s%N) - start) / 1000000)) ms"
  done
}

echo "== compile workers against a compiler process per module"
mode_runs example "$root/example"
check "example/ -noserver: the same results as on Linux" same_results "$scratch/example-noserver/out" \
  "$scratch/example-noserver/work" "$scratch/lx/out" "$scratch/lx/work"
check "example/: workers give what processes give" same_files "$scratch/example-workers/out" \
  "$scratch/example-noserver/out"
# A compile that kills its compiler: the worker's module is compiled again by a process of
# its own, and a new worker takes the dead one's place.
mode_runs dies "$root/example" KVQO_TEST_CRASH_MODULE=FERNWOOD-TC
check "a compiler that dies: that module only fails" grep -q "^FERNWOOD-TC \[NG\]" \
  <(tr -d '\r' <"$scratch/dies-workers/out/mib.log")
check "a compiler that dies: workers give what processes give" same_files \
  "$scratch/dies-workers/out" "$scratch/dies-noserver/out"
check "a compiler that dies: the same results files" same_files "$scratch/dies-workers/work" \
  "$scratch/dies-noserver/work"
corpus=${KVQO_CORPUS_DIR:-$root/../shared/corpus}
if [ -d "$corpus/rfc" ]; then
  mode_runs rfc "$corpus/rfc"
  check "rfc/: workers give what processes give" same_files "$scratch/rfc-workers/out" \
    "$scratch/rfc-noserver/out"
  check "rfc/: the same results files" same_files "$scratch/rfc-workers/work" \
    "$scratch/rfc-noserver/work"
fi

echo "== example/ under a Shift_JIS folder, with Shift_JIS file names"
# In code page 932 "表" is 0x95 0x5C and "ソ" 0x83 0x5C: their second byte is "\". The
# report names the renamed and the divided file by the part after the last separator.
sjis=$scratch/表
mkdir -p "$sjis" "$scratch/ls/out" "$scratch/ls/work"
cp -r "$dist" "$sjis/"
cp -r example "$sjis/in"
mv "$sjis/in/fw-battery.txt" "$sjis/in/表.txt"
mv "$sjis/in/fw-links.txt" "$sjis/in/ソ.txt"
LANG=ja_JP.UTF-8 "$linux_tool" "$sjis/in" -o "$scratch/ls/out" -w "$scratch/ls/work" >/dev/null
tool=$sjis/KvQoMibchk-win64/bin/KvQoMibchk.exe
# Japanese in both runs: code page 932 for the Windows one (its names and its messages).
LANG=ja_JP.UTF-8 run "$scratch/sjis.log" "$(win "$sjis/in")" || true
check "Shift_JIS names: the same results as on Linux" same_results "$sjis/in/out" "$sjis/in/work" \
  "$scratch/ls/out" "$scratch/ls/work" CP932
tr -d '\r' <"$sjis/in/out/mib.log" | iconv -f CP932 -t UTF-8 >"$scratch/sjis-mib.log"
check "Shift_JIS names: the rename record" grep -q "^Change File Name : 表.txt --> " "$scratch/sjis-mib.log"
check "Shift_JIS names: the divide record" grep -q "^Divide Mib File : ソ.txt$" "$scratch/sjis-mib.log"
# mib-report.json is UTF-8: the code page 932 names converted from the ANSI code page.
report_names() {
  python3 -c 'import json, sys
names = {f["name"] for f in json.load(open(sys.argv[1], encoding="utf-8"))["files"]}
sys.exit(0 if {"表.txt", "ソ.txt"} <= names else 1)' "$1"
}
check "Shift_JIS names: UTF-8 in mib-report.json" report_names "$sjis/in/out/mib-report.json"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
