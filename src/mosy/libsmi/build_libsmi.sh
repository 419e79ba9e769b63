#!/bin/sh
# Builds the static libsmi that mosy links: Debian's source package of libsmi 0.4.8
# (the upstream tarball and Debian's patches, pinned by SHA-256), plus the patches of
# this directory, which fix libsmi faults that real MIB modules reach. The tarballs come
# through apt (`apt-get source --download-only libsmi=<version>`, which needs a deb-src
# entry: scripts/setup.sh adds one) and are kept in <out-dir>/download, so that a rebuild
# does not fetch them again; KVQO_LIBSMI_SOURCES (or the fourth argument) names a
# directory that already holds them. Leaves <out-dir>/lib/libsmi.a and
# <out-dir>/include/smi.h.
#
# usage: build_libsmi.sh <out-dir> <c-compiler> <cflags> [local-tarball-dir] [configure-arg...]
set -eu

ORIG=libsmi_0.4.8+dfsg2.orig.tar.gz
ORIG_SHA256=1d6894aa4aa73f8949ccb420a57e4e1275f8099c187771a41838e30a703269e8
DEBIAN=libsmi_0.4.8+dfsg2-16.debian.tar.xz
DEBIAN_SHA256=8d3f596123d95526ed7802ab14880a16f87718a08fc8ac3e8182d5175256abdd
VERSION=0.4.8+dfsg2-16

out=$1
cc=$2
cflags=$3
local_dir=${4:-${KVQO_LIBSMI_SOURCES:-}}
if [ $# -gt 4 ]; then shift 4; else set --; fi
here=$(cd "$(dirname "$0")" && pwd)
# A compiler for Windows builds the library for that host, with ";" between the
# directories of a search path: ":" would cut every "C:\" path in two.
host=$("$cc" -dumpmachine 2>/dev/null || true)
case $host in
  *-mingw32) set -- --host="$host" --with-pathseparator=';' "$@" ;;
esac

sha256_of() {
  openssl dgst -sha256 "$1" | sed 's/.*= *//'
}

# apt_source: the source package (.dsc and both tarballs) in $apt_dir, fetched once. apt
# checks them against the .dsc and the signed lists; the pins below then hold the version
# to the one our patches are made for.
apt_dir="$out/download/apt-source"
apt_source() {
  [ -f "$apt_dir/libsmi_$VERSION.dsc" ] && return 0
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir"
  if ! (cd "$apt_dir" && apt-get source --download-only -qq "libsmi=$VERSION" >apt.out 2>&1); then
    cat "$apt_dir/apt.out" >&2
    echo "build_libsmi.sh: apt-get source libsmi=$VERSION failed: apt needs a deb-src entry that" \
      "offers it (scripts/setup.sh adds one), or pass -DKVQO_LIBSMI_SOURCES=<dir> with $ORIG" \
      "and $DEBIAN" >&2
    exit 1
  fi
}

# fetch <file> <sha256>: puts a verified copy of the file into the download directory.
fetch() {
  file=$1
  want=$2
  dest="$out/download/$file"
  if [ -f "$dest" ] && [ "$(sha256_of "$dest")" = "$want" ]; then
    return 0
  fi
  if [ -n "$local_dir" ] && [ -f "$local_dir/$file" ]; then
    cp "$local_dir/$file" "$dest.part"
  else
    apt_source
    if [ ! -f "$apt_dir/$file" ]; then
      echo "build_libsmi.sh: apt-get source libsmi=$VERSION gave no $file" >&2
      exit 1
    fi
    cp "$apt_dir/$file" "$dest.part"
  fi
  got=$(sha256_of "$dest.part")
  if [ "$got" != "$want" ]; then
    echo "build_libsmi.sh: $file does not match its pinned SHA-256" >&2
    echo "  expected $want" >&2
    echo "  got      $got" >&2
    rm -f "$dest.part"
    exit 1
  fi
  mv "$dest.part" "$dest"
}

mkdir -p "$out/download" "$out/lib" "$out/include"
fetch "$ORIG" "$ORIG_SHA256"
fetch "$DEBIAN" "$DEBIAN_SHA256"
rm -rf "$apt_dir"

src="$out/src"
rm -rf "$src"
mkdir -p "$src"
tar -xzf "$out/download/$ORIG" -C "$src" --strip-components=1
tar -xJf "$out/download/$DEBIAN" -C "$src"
cd "$src"
# Debian's patches in the order of their series, then ours in the order of their names:
# a patch of ours may build on those before it.
while read -r p; do
  case $p in '' | '#'*) continue ;; esac
  patch -s -p1 <"debian/patches/$p"
done <debian/patches/series
for p in "$here"/*.patch; do
  patch -s -p1 <"$p"
done

# Only the library is built: static, position-independent, with debug information. The
# grammars are generated again from Debian's patched parser-*.y. Their header asks for
# verbose syntax errors ("syntax error, unexpected ..., expecting ...") with the macro
# YYERROR_VERBOSE, which bison 3.6 and later ignore; the define keeps the messages of
# Debian's own build.
CC=$cc CFLAGS=$cflags ./configure --disable-shared --enable-static --with-pic \
  --prefix=/usr --sysconfdir=/etc SH=/bin/sh "$@" >configure.out 2>&1 ||
  { cat configure.out >&2; exit 1; }
make -C lib BISON="bison -Dparse.error=verbose" libsmi.la >make.out 2>&1 ||
  { tail -50 make.out >&2; exit 1; }

cp lib/.libs/libsmi.a "$out/lib/libsmi.a.part"
mv "$out/lib/libsmi.a.part" "$out/lib/libsmi.a"
cp lib/smi.h "$out/include/smi.h.part"
mv "$out/include/smi.h.part" "$out/include/smi.h"
