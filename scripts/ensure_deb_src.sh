#!/usr/bin/env bash
# Makes `apt-get source libsmi` work: when apt knows no source package of libsmi, adds a
# deb-src entry for every deb entry of the machine's own apt sources (same archive, suites,
# components and keyring), in a file of its own, /etc/apt/sources.list.d/kvqomibchk-deb-src.sources
# (or .list for entries in the one-line format), then updates apt's lists. Through sudo
# when not run as root. Used by scripts/setup.sh and scripts/build_windows.sh.
set -euo pipefail

apt-cache showsrc libsmi 2>/dev/null | grep -q '^Package: libsmi$' && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
dir=/etc/apt/sources.list.d
name=kvqomibchk-deb-src

if ! apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources; then
  # deb822 stanzas: each enabled stanza of type deb again, as deb-src (comments left out).
  stanzas=$(for f in "$dir"/*.sources; do
    [ -f "$f" ] && [ "$f" != "$dir/$name.sources" ] || continue
    awk '
      function flush() {
        if (n && deb && !off) { for (i = 1; i <= n; i++) print kept[i]; print "" }
        n = 0; deb = 0; off = 0
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        line = $0
        if (tolower($1) == "types:") {
          for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1
          line = "Types: deb-src"
        }
        if (tolower($1) == "enabled:" && tolower($2) == "no") off = 1
        kept[++n] = line
      }
      END { flush() }' "$f"
  done)
  # One-line entries: "deb [options] uri suite components" becomes "deb-src ...".
  lines=$(cat /etc/apt/sources.list "$dir"/*.list 2>/dev/null |
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' || true)
  if [ -z "$stanzas" ] && [ -z "$lines" ]; then
    echo "ensure_deb_src.sh: apt has no deb entry to derive a deb-src entry from" >&2
    exit 1
  fi
  echo "Adding deb-src entries for libsmi's source package: $dir/$name.*"
  if [ -n "$stanzas" ]; then
    printf '# Added by KvQoMibchk scripts/ensure_deb_src.sh: apt-get source libsmi\n%s\n' \
      "$stanzas" | "${sudo_cmd[@]}" tee "$dir/$name.sources" >/dev/null
  fi
  if [ -n "$lines" ]; then
    printf '# Added by KvQoMibchk scripts/ensure_deb_src.sh: apt-get source libsmi\n%s\n' \
      "$lines" | "${sudo_cmd[@]}" tee "$dir/$name.list" >/dev/null
  fi
fi
"${sudo_cmd[@]}" apt-get update -qq
if ! apt-cache showsrc libsmi 2>/dev/null | grep -q '^Package: libsmi$'; then
  echo "ensure_deb_src.sh: the configured apt sources offer no source package libsmi" >&2
  exit 1
fi
