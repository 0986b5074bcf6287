#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Window tests run under a
# private X server (xvfb-run); every other test runs on the offscreen platform.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
cd "$here/build"
jobs="$(nproc)"
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" --timeout 600 || status=$?
# Engine tests once more under AddressSanitizer, in a build of their own.
if [ "${VY_SKIP_ASAN:-0}" != "1" ] && grep -q 'VY_ASAN' "$here/CMakeLists.txt"; then
    VY_SKIP_INSTALL=1 VY_BUILD_DIR="$here/build-asan" VY_BUILD_TYPE=Debug \
        VY_CMAKE_ARGS="-DVY_ASAN=ON -DVY_ASAN_ONLY=ON" "$here/scripts/setup.sh"
    (cd "$here/build-asan" && ctest --output-on-failure -j "$jobs" -L asan --timeout 900) || status=$?
fi
# The engine's fuzz target under AddressSanitizer and UBSan: a repeatable run
# of a fixed number of inputs from a fixed seed.
if [ "${VY_SKIP_FUZZ:-0}" != "1" ]; then
    VY_FUZZ_RUNS="${VY_FUZZ_RUNS:-4000}" "$here/scripts/fuzz.sh" || status=$?
fi
exit $status
