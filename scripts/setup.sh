#!/usr/bin/env bash
# Installs every Debian package the project needs, then configures and builds.
#   scripts/setup.sh            install + build (build/)
#   VY_SKIP_INSTALL=1 ...       build only
#   VY_BUILD_DIR=dir            build in another folder
#   VY_BUILD_TYPE=type          CMake build type of a new build folder (RelWithDebInfo)
#   VY_CMAKE_ARGS="-D..."       CMake options; given, they are applied to an existing folder too
#   VY_JOBS=n                   parallel jobs (the number of processors)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

if [ "${VY_SKIP_INSTALL:-0}" != "1" ]; then
    pkgs=$(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$' | tr '\n' ' ')
    missing=""
    for p in $pkgs; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        SUDO=""
        [ "$(id -u)" -ne 0 ] && SUDO="sudo"
        $SUDO apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
    fi
fi

export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
build="${VY_BUILD_DIR:-$here/build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VY_BUILD_TYPE:-RelWithDebInfo}" ${VY_CMAKE_ARGS:-}
elif [ -n "${VY_CMAKE_ARGS:-}" ]; then
    cmake -S "$here" -B "$build" ${VY_CMAKE_ARGS}
fi
cmake --build "$build" -j "${VY_JOBS:-$(nproc)}"
