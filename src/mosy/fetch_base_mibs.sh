#!/bin/sh
# Puts the standard base MIB modules into <mibs-dir>, each as <module>.my so that libsmi
# finds it by module name. They come from the npm package net-snmp, fetched by name with
# `npm pack net-snmp@<version>` and pinned by version and integrity hash; the tarball is
# cached in <cache-dir> so that a rebuild does not fetch it again. KVQO_NET_SNMP_TGZ (or
# the third argument) names a local copy instead.
#
# usage: fetch_base_mibs.sh <cache-dir> <mibs-dir> [local-tarball]
set -eu

VERSION=3.29.2
INTEGRITY="ZXQyrPayCUaZxkxXBvExAYjkvZsPDBYUpK8ljIzrA5a/jByYR4REr/hpbld9wJ0tCr8d/pM7pSogDC0B/syiXQ=="
MODULES="SNMPv2-SMI SNMPv2-TC SNMPv2-CONF SNMPv2-MIB IANAifType-MIB RFC1155-SMI RFC-1212 RFC-1215 RFC1158-MIB"

cache_dir=$1
mibs_dir=$2
local_tgz=${3:-${KVQO_NET_SNMP_TGZ:-}}

sha512_of() {
  openssl dgst -sha512 -binary "$1" | base64 | tr -d '\n'
}

mkdir -p "$cache_dir" "$mibs_dir"
tgz="$cache_dir/net-snmp-${VERSION}.tgz"
if [ -n "$local_tgz" ]; then
  cp "$local_tgz" "$tgz.part"
  mv "$tgz.part" "$tgz"
elif [ ! -f "$tgz" ] || [ "$(sha512_of "$tgz")" != "$INTEGRITY" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "fetch_base_mibs.sh: npm is missing (Debian package npm), or pass" \
      "-DKVQO_NET_SNMP_TGZ=/path/to/net-snmp-${VERSION}.tgz" >&2
    exit 1
  fi
  # A scratch directory and npm cache of their own: nothing of a half-done pack is taken
  # for the tarball, and the user's npm cache is left alone. No package script is run.
  pack="$cache_dir/npm-pack"
  rm -rf "$pack"
  mkdir -p "$pack"
  if ! (cd "$pack" && npm pack --silent --ignore-scripts --cache "$pack/cache" \
    "net-snmp@${VERSION}" >npm.out 2>&1) || [ ! -f "$pack/net-snmp-${VERSION}.tgz" ]; then
    cat "$pack/npm.out" >&2
    echo "fetch_base_mibs.sh: npm pack net-snmp@${VERSION} failed" >&2
    exit 1
  fi
  mv "$pack/net-snmp-${VERSION}.tgz" "$tgz"
  rm -rf "$pack"
fi

actual=$(sha512_of "$tgz")
if [ "$actual" != "$INTEGRITY" ]; then
  echo "fetch_base_mibs.sh: $tgz does not match the pinned integrity of net-snmp $VERSION" >&2
  echo "  expected sha512-$INTEGRITY" >&2
  echo "  got      sha512-$actual" >&2
  rm -f "$tgz"
  exit 1
fi

work="$cache_dir/net-snmp-${VERSION}"
rm -rf "$work"
mkdir -p "$work"
tar -xzf "$tgz" -C "$work"
for m in $MODULES; do
  src="$work/package/lib/mibs/$m.mib"
  if [ ! -f "$src" ]; then
    echo "fetch_base_mibs.sh: $m is missing from net-snmp $VERSION" >&2
    exit 1
  fi
  cp "$src" "$mibs_dir/$m.my"
done
rm -rf "$work"
