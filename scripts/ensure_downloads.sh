#!/usr/bin/env bash
# Makes ready the package clients through which the build fetches what it does not keep:
# apt's deb-src entry for `apt-get source libsmi` (scripts/ensure_deb_src.sh) and npm for
# `npm pack net-snmp@3.29.2` (the Debian package npm, when no npm is on PATH). Each only
# when the build will fetch: neither a local copy is given (KVQO_LIBSMI_SOURCES in the
# environment, -DKVQO_LIBSMI_SOURCES= or -DKVQO_NET_SNMP_TGZ= among the configure
# arguments or in the build's cache) nor an earlier download is kept in the build
# directory. So an offline build with local copies never asks the network.
#
# usage: scripts/ensure_downloads.sh <build-dir> [cmake-configure-arg...]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$1
shift

# local_copy <cache variable> <cmake args...>: its value from the arguments, else the cache.
local_copy() {
  local name=$1 a value=
  shift
  for a in "$@"; do
    case $a in -D"$name"=* | -D"$name":*=*) value=${a#*=} ;; esac
  done
  if [ -z "$value" ] && [ -f "$build_dir/CMakeCache.txt" ]; then
    value=$(sed -n "s/^$name:[A-Z]*=//p" "$build_dir/CMakeCache.txt")
  fi
  printf '%s' "$value"
}

libsmi=$(local_copy KVQO_LIBSMI_SOURCES "$@")
kept=$build_dir/_deps/libsmi/download
if [ -z "$libsmi" ] && [ -z "${KVQO_LIBSMI_SOURCES:-}" ] &&
  ! { [ -f "$kept/libsmi_0.4.8+dfsg2.orig.tar.gz" ] &&
    [ -f "$kept/libsmi_0.4.8+dfsg2-16.debian.tar.xz" ]; }; then
  scripts/ensure_deb_src.sh
fi

net_snmp=$(local_copy KVQO_NET_SNMP_TGZ "$@")
if [ -z "$net_snmp" ] && [ ! -f "$build_dir/_deps/net-snmp/net-snmp-3.29.2.tgz" ] &&
  ! command -v npm >/dev/null 2>&1; then
  scripts/ensure_packages.sh npm
fi
