#!/usr/bin/env bash
# Cross-builds KvQoMibchk.exe and mosy.exe for 64-bit Windows with mingw-w64 (statically
# linked: no DLL beside them), with the tests, into build-win/ (or $KVQO_WIN_BUILD_DIR).
# The base modules are compiled by the Windows mosy.exe under Wine, in a throw-away Wine
# prefix of the build directory. Then lays out the folder a Windows user unpacks, and its
# .zip, in dist/:
#   KvQoMibchk-win64\bin\KvQoMibchk.exe, bin\mosy.exe, bin\mib\ (a copy of mib\)
#   KvQoMibchk-win64\mib\*.DEFS, mibs\*.my, README
# Installs what it needs (Debian packages, only when missing). Extra arguments go to the
# CMake configure step; KVQO_LIBSMI_SOURCES names local copies of libsmi's tarballs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix wine wine64 cmake bison flex ca-certificates xz-utils openssl zip
          libgtest-dev nlohmann-json3-dev libxxhash-dev)
scripts/ensure_packages.sh "${packages[@]}"

build_dir=${KVQO_WIN_BUILD_DIR:-build-win}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
scripts/ensure_downloads.sh "$build_dir" "$@"
# The build runs Windows programs (test discovery, the base-module compile) under Wine.
. scripts/wine_prefix.sh
start_wine_prefix "${WINEPREFIX:-$build_dir/wine}"
trap stop_wine_prefix EXIT

libsmi_sources=()
[ -n "${KVQO_LIBSMI_SOURCES:-}" ] && libsmi_sources=(-DKVQO_LIBSMI_SOURCES="$KVQO_LIBSMI_SOURCES")
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" "${libsmi_sources[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

# The folder and the zip.
name=KvQoMibchk-win64
dist=$PWD/dist
stage=$dist/$name
rm -rf "$stage" "$dist/$name.zip"
mkdir -p "$stage/bin" "$stage/mib" "$stage/mibs"
for exe in KvQoMibchk.exe mosy.exe; do
  x86_64-w64-mingw32-strip -o "$stage/bin/$exe" "$build_dir/bin/$exe"
done
cp "$build_dir"/mib/*.DEFS "$stage/mib/"
cp "$build_dir"/mibs/*.my "$stage/mibs/"
# Without the registry value the tool looks for ProgramDir\mib: a copy, since a Windows
# folder unpacked from a zip has no links.
cp -r "$stage/mib" "$stage/bin/mib"
# The README in Windows line ends.
sed 's/$/\r/' README.md >"$stage/README"
(cd "$dist" && zip -qr "$name.zip.part" "$name" && mv "$name.zip.part" "$name.zip")
echo "Windows folder: $stage"
echo "Windows zip:    $dist/$name.zip"
