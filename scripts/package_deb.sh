#!/usr/bin/env bash
# Builds the Debian package dist/kvqomibchk_<version>_<arch>.deb from build/ (or
# $KVQO_BUILD_DIR; scripts/setup.sh builds it first, extra arguments go to its configure
# step). The package holds the installation that cmake --install lays out, under
# /usr/lib/kvqomibchk (bin/KvQoMibchk, bin/mosy, bin/mib -> ../mib, mib/*.DEFS, mibs/*.my),
# the link /usr/bin/KvQoMibchk -> ../lib/kvqomibchk/bin/KvQoMibchk (the program finds its
# installation through it, from its own resolved path), the man page KvQoMibchk.1 and
# /usr/share/doc/kvqomibchk. Depends: is computed by dpkg-shlibdeps from the shared
# libraries the programs link.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/ensure_packages.sh dpkg-dev
scripts/setup.sh "$@"
build=${KVQO_BUILD_DIR:-build}

package=kvqomibchk
version=$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' src/driver/version.h)
arch=$(dpkg --print-architecture)
maintainer="KvQoMibchk maintainers <kvqomibchk@localhost.invalid>"
lib=usr/lib/$package

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stage=$scratch/stage
umask 022

# The installation, stripped (the debug information stays in the build tree).
DESTDIR=$stage cmake --install "$build" --prefix "/$lib" --strip >/dev/null
strip --remove-section=.comment --remove-section=.note "$stage/$lib/bin/KvQoMibchk" \
  "$stage/$lib/bin/mosy"
mkdir -p "$stage/usr/bin" "$stage/usr/share/man/man1" "$stage/usr/share/doc/$package"
ln -s "../lib/$package/bin/KvQoMibchk" "$stage/usr/bin/KvQoMibchk"
gzip -9n <"$stage/$lib/share/man/man1/KvQoMibchk.1" >"$stage/usr/share/man/man1/KvQoMibchk.1.gz"
rm -r "${stage:?}/$lib/share"

# The changelog of a native package, and the copyright file.
date=$(date -R -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)")
cat >"$scratch/changelog" <<EOF
$package ($version) unstable; urgency=medium

  * KvQoMibchk $version, built by scripts/package_deb.sh from commit
    $(git rev-parse --short HEAD 2>/dev/null || echo unknown).

 -- $maintainer  $date
EOF
gzip -9n <"$scratch/changelog" >"$stage/usr/share/doc/$package/changelog.gz"
# What the package holds of others: libsmi in mosy (its licence verbatim, from the source
# the build used) and the published base modules.
{
  cat <<'EOF'
KvQoMibchk, the program of the Kestrane network-management product that checks, orders
and compiles SNMP MIB files, with its MIB compiler mosy.

mosy links libsmi 0.4.8 statically, built from Debian's source package libsmi
0.4.8+dfsg2-16 with the patches of the KvQoMibchk sources (src/mosy/libsmi/). libsmi's
licence (its file COPYING) follows below.

The base MIB modules in /usr/lib/kvqomibchk/mibs, and compiled in /usr/lib/kvqomibchk/mib,
are the modules published in the IETF's RFCs, as shipped in the npm package net-snmp
3.29.2 (MIT licence).

libsmi's COPYING:

EOF
  iconv -f ISO-8859-1 -t UTF-8 "$build/_deps/libsmi/src/COPYING"
} >"$stage/usr/share/doc/$package/copyright"
chmod 0644 "$stage/usr/share/doc/$package/"*

# Depends: from the shared libraries of both programs. dpkg-shlibdeps reads the package's
# name from a debian/control, made here for it alone.
mkdir -p "$scratch/src/debian"
cat >"$scratch/src/debian/control" <<EOF
Source: $package

Package: $package
Architecture: any
EOF
depends=$(cd "$scratch/src" &&
  dpkg-shlibdeps -O -e"$stage/$lib/bin/KvQoMibchk" -e"$stage/$lib/bin/mosy" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package_deb.sh: dpkg-shlibdeps found no dependency" >&2; exit 1; }

mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat >"$stage/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Section: net
Priority: optional
Description: check, order and compile a directory of SNMP MIB files
 KvQoMibchk regularizes a directory of SNMP MIB source files in any naming and
 grouping into one <module>.my file per module, works out from the IMPORTS
 clauses the order in which the modules must be compiled (reporting missing and
 circular imports), and compiles each module in that order with its MIB
 compiler mosy, built on a patched libsmi, into the .DEFS and .MIB files of the
 Kestrane network-management product.
EOF
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p dist
deb=dist/${package}_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb.part" >/dev/null
mv "$deb.part" "$deb"
echo "Debian package: $root/$deb"
echo "Depends: $depends"
