#!/bin/sh
# The console program under a long race, measured from outside (ConsoleLoadBench.cpp): builds the
# release benchmark, then runs it RUNS times (1), each with the machine's load before it.
#
#   bench/console_load.sh                                # 300,000 crossings at 500/s, offscreen
#   TARVEX_LOAD_PASSINGS=100000 RUNS=3 bench/console_load.sh
#   QT_QPA_PLATFORM=xcb DISPLAY=:19 bench/console_load.sh   # on a running X server
#   TARVEX_LOAD_WRAP=/path/to/wrapper bench/console_load.sh  # e.g. a heap profiler's wrapper
#
# The settings (TARVEX_LOAD_*) are read by the benchmark; see the head of ConsoleLoadBench.cpp.
# Every run is made; the script exits non-zero when any of them missed a goal.
set -eu
cd "$(dirname "$0")/.."
build="${RELEASE_DIR:-build/release}"
cmake --build "$build" -j "${JOBS:-4}" --target tarvex_console_load_bench
runs="${RUNS:-1}"
run=1
failed=0
while [ "$run" -le "$runs" ]; do
    echo "run $run of $runs, $(date -u '+%d %B %Y %H:%M UTC'), $(uptime)"
    if ! "$build/bench/tarvex_console_load_bench"; then
        echo "run $run of $runs missed a goal (its \"goals\" line says which)"
        failed=$((failed + 1))
    fi
    run=$((run + 1))
done
# Every run is made; the script fails when any of them missed a goal.
[ "$failed" -eq 0 ] || { echo "$failed of $runs runs missed a goal"; exit 1; }
