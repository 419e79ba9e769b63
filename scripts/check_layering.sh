#!/usr/bin/env bash
# Checks that the source folders form one stack: a folder includes only its own headers and
# those of the folders below it. Tests, fuzz targets and benchmarks may also include the
# test support (src/testing, fuzz/, the libsmi comparison of src/mosy). The compiler (src/mosy) stands apart on the platform
# layer and the shared tables.
#
#   scripts/check_layering.sh [source-root]      (default: the repository's src/)
set -euo pipefail
root=${1:-"$(dirname "$0")/../src"}

# The stack from the bottom; folders on one line are at the same height and may not include
# each other, except where the line order says so.
rank() {
  case "$1" in
    platform | tables) echo 0 ;;
    base | res) echo 1 ;;
    testing) echo 2 ;;
    scan) echo 3 ;;
    catalog) echo 4 ;;
    regularize) echo 5 ;;
    mibext) echo 6 ;;
    compile) echo 7 ;;
    driver) echo 8 ;;
    *) echo -1 ;;
  esac
}

failures=0
while IFS= read -r file; do
  rel=${file#"$root"/}
  folder=${rel%%/*}
  name=${rel##*/}
  test_code=0
  case "$name" in
    *_test.cc | *_fuzz.cc | *_fuzz_support.h | *_bench.cc | defs_resolver.* | *.inc) test_code=1 ;;
  esac
  while IFS= read -r included; do
    target=${included%%/*}
    [ "$target" = "$folder" ] && continue
    allowed=0
    if [ "$folder" = mosy ]; then
      case "$target" in platform | tables) allowed=1 ;; esac
    elif [ "$(rank "$folder")" -ge 0 ] && [ "$(rank "$target")" -ge 0 ] &&
      [ "$(rank "$target")" -lt "$(rank "$folder")" ]; then
      allowed=1
    fi
    if [ "$test_code" = 1 ]; then
      # The end-to-end tests compare results with libsmi through the compiler's test support.
      case "$target" in testing | fuzz | mosy) allowed=1 ;; esac
    fi
    if [ "$allowed" = 0 ]; then
      echo "$rel includes $included: $target is not below $folder"
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^#include "\([a-z_]*\/[^"]*\)".*/\1/p' "$file")
done < <(find "$root" -name '*.cc' -o -name '*.h' -o -name '*.inc' | sort)

if [ "$failures" -ne 0 ]; then
  echo "$failures include(s) against the layering"
  exit 1
fi
echo "layering holds"
