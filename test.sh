#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (benchmarks are built, not run), builds the fuzz
# targets with clang, and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")"
# Compiler and test jobs: one per core, or QMX_JOBS on a machine shared with others.
JOBS=${QMX_JOBS:-$(nproc)}
case "$JOBS" in
  '' | *[!0-9]* | 0) echo "test.sh: QMX_JOBS must be a whole number above 0, not '$JOBS'" >&2; exit 2 ;;
esac
./scripts/install-deps.sh

ROOT=$(pwd)
BUILD=build/test
FUZZ=build/fuzz

# The fuzz targets need clang's libFuzzer: a second, small build of those targets only.
if [ -d fuzz ] && ls fuzz/*.cpp >/dev/null 2>&1; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQMX_FUZZ=ON -DQMX_BUILD_TESTS=OFF -DQMX_BUILD_BENCH=OFF >/dev/null
  targets=()
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
  cmake --build "$FUZZ" -j"$JOBS" --target "${targets[@]}"
  FUZZ_DIR="$ROOT/$FUZZ"
else
  FUZZ_DIR=""
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQMX_SANITIZE=ON -DQMX_FUZZ_BUILD_DIR="$FUZZ_DIR" >/dev/null
cmake --build "$BUILD" -j"$JOBS"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$BUILD"
# Tests that need the whole machine (the browser tests) are RUN_SERIAL: ctest runs them alone.
ctest --output-on-failure -j"$JOBS" --timeout 300
