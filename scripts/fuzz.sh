#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/ (or $KVQO_FUZZ_BUILD_DIR) and runs each for a bounded time, seeded with
# the small fixtures of fuzz/seeds/<target>/ and, when present, the real-world corpus
# (copied into a scratch directory; nothing is written back). Prints the executions each
# target ran. Exits 1 when a target found a crash, a hang, a leak or ran out of memory;
# the input that did it is kept in <build>/fuzz-artifacts/.
#
# usage: [KVQO_FUZZ_SEED=N] scripts/fuzz.sh [seconds-per-target] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-45}
shift || true
build=${KVQO_FUZZ_BUILD_DIR:-build-fuzz}
corpus=${KVQO_CORPUS_DIR:-$root/../shared/corpus}

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in src/*/*_fuzz.cc; do
    targets+=("$(basename "$f" .cc)")
  done
fi

tgz_arg=()
for t in build/_deps/net-snmp/net-snmp-3.29.2.tgz "$build/_deps/net-snmp/net-snmp-3.29.2.tgz"; do
  if [ -f "$t" ]; then
    tgz_arg=(-DKVQO_NET_SNMP_TGZ="$root/$t")
    break
  fi
done
# libsmi's source tarballs, when a normal build has already fetched them.
libsmi_arg=()
if [ -f build/_deps/libsmi/download/libsmi_0.4.8+dfsg2.orig.tar.gz ]; then
  libsmi_arg=(-DKVQO_LIBSMI_SOURCES="$root/build/_deps/libsmi/download")
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVQO_FUZZ=ON -DKVQO_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${tgz_arg[@]}" "${libsmi_arg[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# The mosy targets find the base modules where the build tree keeps them (<build>/mibs); only
# their sources are needed.
if [ ! -f "$build/mibs/SNMPv2-SMI.my" ]; then
  sh src/mosy/fetch_base_mibs.sh "$build/_deps/net-snmp" "$build/mibs" \
    "${tgz_arg[0]#-DKVQO_NET_SNMP_TGZ=}"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts="$root/$build/fuzz-artifacts"
mkdir -p "$artifacts"

# seed_dir <target>: the target's fixtures, plus the corpus files it can use.
seed_dir() {
  local t=$1 dir="$scratch/seeds-$1"
  mkdir -p "$dir"
  [ -d "fuzz/seeds/$t" ] && cp fuzz/seeds/"$t"/* "$dir"/
  case $t in
    mosy_import_fuzz)
      # Its fixtures alone, pairs of modules: the ~500 single corpus modules would take
      # the whole run at some 20 executions a second, leaving no time for mutations.
      ;;
    mibext_fuzz)
      # Compiled modules of a normal build, when there is one.
      for d in build/mib "$build/mib"; do
        [ -d "$d" ] && find "$d" -name '*.DEFS' -size -64k -exec cp {} "$dir"/ \;
      done
      ;;
    *)
      # MIB sources up to 64 KiB, so that an execution stays short.
      if [ -d "$corpus" ]; then
        find "$corpus" -type f ! -name '*.md' -size -64k -print0 |
          while IFS= read -r -d '' f; do
            cp "$f" "$dir/$(printf '%s' "${f#"$corpus"/}" | tr '/' '_')"
          done
      fi
      ;;
  esac
  echo "$dir"
}

# KVQO_FUZZ_SEED: libFuzzer's random seed, so that a run can be repeated (CI sets one);
# without it every run mutates differently.
seed_arg=()
[ -n "${KVQO_FUZZ_SEED:-}" ] && seed_arg=(-seed="$KVQO_FUZZ_SEED")
failed=()
summary=()
for t in "${targets[@]}"; do
  seeds=$(seed_dir "$t")
  work="$scratch/corpus-$t"
  mkdir -p "$work"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=
  if [[ $t == mosy_*fuzz ]]; then
    export LSAN_OPTIONS="suppressions=$root/fuzz/lsan_libsmi.supp"
  fi
  echo "== $t ($seconds s, seeds: $(ls "$seeds" | wc -l))"
  log="$scratch/$t.log"
  status=0
  (cd "$scratch" && "$root/$build/fuzz/$t" "$work" "$seeds" -max_total_time="$seconds" \
    -timeout=20 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$t-" "${seed_arg[@]}") >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  summary+=("$(printf '%-16s %10s executions' "$t" "${runs:-?}")")
  if ((status != 0)); then
    failed+=("$t")
    echo "$t failed (status $status):"
    grep -v '^#\|^INFO\|^MERGE\|^Loaded\|^Running' "$log" | tail -60
  fi
done

echo "== executions in $seconds s per target"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "== failed: ${failed[*]} (inputs in $artifacts)"
  exit 1
fi
