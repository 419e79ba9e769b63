#!/usr/bin/env bash
# Checks that an installation runs the bundled example/ as the build tree does: the same
# mib.log, mib.err, .DEFS and .MIB files, with the base modules of the installation itself
# (the mib directory the -d trace names is the installation's), and that its man page
# renders without warnings.
#
#   scripts/test_install.sh <build-dir>              cmake --install into a scratch prefix
#   scripts/test_install.sh <build-dir> <file.deb>   the package, unpacked with dpkg-deb -x
#
# Both programs run in the same scratch directories, one after the other, and without a
# settings file (KVQO_REGISTRY names none), so nothing but the installation differs.
set -euo pipefail
build=$(cd "$1" && pwd)
deb=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export KVQO_REGISTRY=$scratch/no-registry.reg
export LC_ALL=C

if [ -z "$deb" ]; then
  cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
  program=$scratch/prefix/bin/KvQoMibchk
  mib_dir=$scratch/prefix/bin/mib
  man_page=$scratch/prefix/share/man/man1/KvQoMibchk.1
else
  dpkg-deb -x "$deb" "$scratch/root"
  # The package's link in /usr/bin; the program finds its installation through it.
  program=$scratch/root/usr/bin/KvQoMibchk
  mib_dir=$scratch/root/usr/lib/kvqomibchk/bin/mib
  man_page=$scratch/root/usr/share/man/man1/KvQoMibchk.1.gz
fi

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# run <program> <name>: the example into $scratch/<name> (mib.log, mib.err, work/).
run() {
  rm -rf "$scratch/out" "$scratch/work"
  mkdir -p "$scratch/out" "$scratch/work"
  local status=0
  "$1" "$scratch/in" -o "$scratch/out" -w "$scratch/work" -d >"$scratch/$2.trace" 2>&1 ||
    status=$?
  [ "$status" -eq 0 ] || fail "$2: exit status $status"
  mkdir -p "$scratch/$2"
  cp "$scratch/out/mib.log" "$scratch/out/mib.err" "$scratch/$2/"
  cp -r "$scratch/work" "$scratch/$2/work"
}

cp -r "$root/example" "$scratch/in"
run "$build/bin/KvQoMibchk" built
run "$program" installed

grep -qxF "$mib_dir" "$scratch/installed.trace" ||
  fail "the installed program does not use its own mib directory $mib_dir"
for f in mib.log mib.err; do
  cmp -s "$scratch/built/$f" "$scratch/installed/$f" || {
    fail "$f differs"
    diff "$scratch/built/$f" "$scratch/installed/$f" | head -20
  }
done
# The same .DEFS and .MIB files, byte for byte, and no more nor fewer. (The compiler's
# logs in work/tmp name the base modules' directory, which differs.)
results() { (cd "$1" && ls -- *.DEFS *.MIB 2>/dev/null); }
[ "$(results "$scratch/built/work")" = "$(results "$scratch/installed/work")" ] ||
  fail "other .DEFS or .MIB files: $(results "$scratch/installed/work" | tr '\n' ' ')"
for f in $(results "$scratch/built/work"); do
  cmp -s "$scratch/built/work/$f" "$scratch/installed/work/$f" || fail "$f differs"
done
results "$scratch/installed/work" | grep -q '\.MIB$' || fail "no .MIB file written"

if command -v man >/dev/null 2>&1; then
  warnings=$(man --warnings -l "$man_page" 2>&1 >/dev/null) || fail "man cannot render $man_page"
  [ -z "$warnings" ] || fail "man warns: $warnings"
  man -l "$man_page" 2>/dev/null | grep -q -- '-nowait' || fail "the man page lacks the options"
fi

if [ "$failed" -ne 0 ]; then
  echo "the installation in $scratch does not run the example as the build tree does"
  exit 1
fi
echo "installation runs the example as the build tree does (${deb:-cmake --install})"
