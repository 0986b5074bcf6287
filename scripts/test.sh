#!/usr/bin/env bash
# What CI runs (.ci/run): installs what is needed, builds with warnings as
# errors and runs the whole suite; then the engine, document-data and text
# tests (label asan) once more under AddressSanitizer and UBSan, and the
# render-thread and task-queue tests under
# ThreadSanitizer, each in a build folder of its own (warnings are the first
# build's business), and last a repeatable run of the engine's fuzz target.
# Window tests run under a private X server (xvfb-run); every other test runs
# on the offscreen platform. The format check is a test of the first run.
# Each phase reports its wall time at its end.
#   VY_SKIP_ASAN=1 / VY_SKIP_TSAN=1 / VY_SKIP_FUZZ=1   leave a run out
#   VY_JOBS=n                                         parallel jobs (the number of processors)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${VY_JOBS:-$(nproc)}"
export VY_JOBS="$jobs"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")
status=0
started=$SECONDS
phase_start=$SECONDS
# phase_done <name>: the wall time since the last phase ended, and the
# processor time all programs run so far have used (user and system).
times_file="$(mktemp)"
trap 'rm -f "$times_file"' EXIT
phase_done() {
    times > "$times_file" # in this shell: its children's times are the second line
    echo "== test.sh: $1 took $((SECONDS - phase_start)) s (total $((SECONDS - started)) s;" \
        "processor time so far, user and system: $(tail -n 1 "$times_file"))"
    phase_start=$SECONDS
}

VY_CMAKE_ARGS="-DVY_WERROR=ON -DVY_LINE_TABLES=ON" "$here/scripts/setup.sh"
phase_done "build"
(cd "$here/build" && "${xvfb[@]}" ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
phase_done "tests"

# The tests marked ASAN (the engine, the document's item readers, the text
# library) again under AddressSanitizer and UBSan, in a build that configures
# only those (VY_ASAN_ONLY); leaks inside Qt and system libraries are
# suppressed through tests/lsan.supp (set by the tests). -DVY_ASAN=ON alone
# builds every test under the sanitizers.
if [ "${VY_SKIP_ASAN:-0}" != "1" ]; then
    VY_SKIP_INSTALL=1 VY_BUILD_DIR="$here/build-asan" VY_BUILD_TYPE=Debug \
        VY_CMAKE_ARGS="-DVY_ASAN=ON -DVY_ASAN_ONLY=ON" "$here/scripts/setup.sh"
    phase_done "AddressSanitizer build"
    (cd "$here/build-asan" && ctest --output-on-failure -j "$jobs" -L asan --timeout 1500) || status=$?
    phase_done "AddressSanitizer tests"
fi

# The render thread and the task queue under ThreadSanitizer: only the
# libraries and tests they need are configured (VY_TSAN).
if [ "${VY_SKIP_TSAN:-0}" != "1" ]; then
    VY_SKIP_INSTALL=1 VY_BUILD_DIR="$here/build-tsan" VY_BUILD_TYPE=RelWithDebInfo \
        VY_CMAKE_ARGS="-DVY_TSAN=ON" "$here/scripts/setup.sh"
    phase_done "ThreadSanitizer build"
    (cd "$here/build-tsan" && ctest --output-on-failure -j "$jobs" --timeout 900) || status=$?
    phase_done "ThreadSanitizer tests"
fi
# The engine's fuzz target under AddressSanitizer and UBSan: a repeatable run
# of a fixed number of inputs from a fixed seed.
if [ "${VY_SKIP_FUZZ:-0}" != "1" ]; then
    VY_FUZZ_RUNS="${VY_FUZZ_RUNS:-4000}" "$here/scripts/fuzz.sh" || status=$?
    phase_done "fuzz build and run"
fi
exit $status
