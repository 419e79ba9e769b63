#!/usr/bin/env bash
# Installs what the build needs (Debian packages, only when missing; a deb-src entry and
# npm when the build will fetch libsmi's source or the base modules, see
# scripts/ensure_downloads.sh) and builds into build/ (or $KVQO_BUILD_DIR). Extra
# arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake libgtest-dev libgmock-dev bison flex smitools ca-certificates
          xz-utils openssl python3 clang libclang-rt-14-dev time nlohmann-json3-dev libxxhash-dev)
scripts/ensure_packages.sh "${packages[@]}"

build_dir=${KVQO_BUILD_DIR:-build}
scripts/ensure_downloads.sh "$build_dir" "$@"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
