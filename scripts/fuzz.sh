#!/usr/bin/env bash
# Builds the engine's libFuzzer target with clang under AddressSanitizer and
# UBSan (build-fuzz/) and runs it for VY_FUZZ_SECONDS (240 unless set),
# seeded from the shared corpus when it is there. New inputs go to a
# private folder; a crash leaves its input in build-fuzz/findings/ and
# fails the run. Prints the executions per second.
# With VY_FUZZ_RUNS set, the run is repeatable instead: one worker, a fixed
# seed and that many inputs, so the same tree always gives the same result.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VY_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${VY_FUZZ_SECONDS:-240}"
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVY_FUZZ=ON
fi
cmake --build "$build" -j "$(nproc)" --target fuzz_engine

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$build/findings"
seeds=()
corpus="$here/../shared/corpus"
if [ -d "$corpus" ]; then
    while IFS= read -r dir; do seeds+=("$dir"); done < <(find "$corpus" -type f -iname '*.pdf' -printf '%h\n' | sort -u)
fi
if [ -n "${VY_FUZZ_RUNS:-}" ]; then
    mode=(-seed=1 -runs="$VY_FUZZ_RUNS")
else
    # Both cores: two jobs of one worker each, sharing the private corpus.
    jobs="$(nproc)"
    [ "$jobs" -gt 2 ] && jobs=2
    mode=(-max_total_time="$seconds" -jobs="$jobs" -workers="$jobs")
fi
status=0
(cd "$work" && ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
    "$build/bin/fuzz_engine" "${mode[@]}" -timeout=30 -rss_limit_mb=2560 -malloc_limit_mb=2048 \
    -max_len=262144 -print_final_stats=1 -artifact_prefix="$build/findings/" \
    "$work/corpus" ${seeds[@]+"${seeds[@]}"}) || status=$?
for log in "$work"/fuzz-*.log; do
    [ -f "$log" ] || continue
    grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|ERROR|SUMMARY" "$log" || true
done
exit $status
