#!/usr/bin/env bash
# Builds the tests of platform/core, platform/net, the web engine (platform/ui/web: the
# large-page worker, the script watchdog and the fetch pool are threads) and Kestrum with
# ThreadSanitizer, in a build of its own (build/tsan), and runs them; any race report
# fails the run. Reports that are not ours are suppressed by scripts/tsan.supp. Not part
# of ./test.sh or CI: run it before landing a change to threads, queues, sockets or timers.
#
#   scripts/tsan.sh              # build and run every test of those folders
#   scripts/tsan.sh -R Socket    # further ctest arguments narrow the run
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

ROOT=$(pwd)
BUILD=build/tsan
# A full build of its own: keep it to a few jobs on a shared machine (JOBS=... to change).
JOBS=${JOBS:-4}
PROGRAMS=(platform_core_tests platform_net_tests platform_ui_web_tests Kestrum_base_tests Kestrum_qmxSocket_tests Kestrum_qmxServer_tests)
# Programs of one *AloneTest.cpp file carry the label "alone"; only those built here run.
ALONE=(Kestrum_qmxServer_qmxWebPageBrowserAloneTest)

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQMX_TSAN=ON -DQMX_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target "${PROGRAMS[@]}" "${ALONE[@]}"

export TSAN_OPTIONS="suppressions=$ROOT/scripts/tsan.supp halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
labels=$(IFS='|'; echo "${PROGRAMS[*]}|alone")
cd "$BUILD"
ctest --output-on-failure -j"$JOBS" --timeout 600 -L "^(${labels})\$" "$@"
