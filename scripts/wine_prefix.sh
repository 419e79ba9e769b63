# Sourced by the Windows build and test scripts: start_wine_prefix <dir> makes <dir> the
# Wine prefix of this shell (created when missing) with one persistent wineserver for all
# the Wine processes that follow, and stop_wine_prefix ends that server. Programs started
# at once would otherwise each start a server and lose their connection, and the first
# program of a new prefix starts Wine's own services: it runs alone, before any other.
start_wine_prefix() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver -p
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || true
  fi
  wine cmd /c exit >/dev/null 2>&1 || true
}

stop_wine_prefix() {
  wineserver -k >/dev/null 2>&1 || true
}
