#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (benchmarks are built, not run), builds the fuzz
# targets with clang, runs every test with ctest, and runs every test program twice
# more whole, in shuffled orders: seed 1 and a seed drawn anew for each run.
set -euo pipefail
cd "$(dirname "$0")"
# Compiler and test jobs: one per core, or QMX_JOBS on a machine shared with others.
JOBS=${QMX_JOBS:-$(nproc)}
case "$JOBS" in
  '' | *[!0-9]* | 0) echo "test.sh: QMX_JOBS must be a whole number above 0, not '$JOBS'" >&2; exit 2 ;;
esac
./scripts/install-deps.sh test

ROOT=$(pwd)
BUILD=build/test
FUZZ=build/fuzz

# Where ccache is installed, compiles go through it, with paths taken relative to this tree
# so that a build of the same sources in another folder (a developer's) is found.
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The fuzz targets need clang's libFuzzer: a second, small build of those targets only.
if [ -d fuzz ] && ls fuzz/*.cpp >/dev/null 2>&1; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQMX_FUZZ=ON -DQMX_BUILD_TESTS=OFF -DQMX_BUILD_BENCH=OFF "${LAUNCHER[@]}" >/dev/null
  targets=()
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
  cmake --build "$FUZZ" -j"$JOBS" --target "${targets[@]}"
  FUZZ_DIR="$ROOT/$FUZZ"
else
  FUZZ_DIR=""
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQMX_SANITIZE=ON -DQMX_FUZZ_BUILD_DIR="$FUZZ_DIR" \
  "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" -j"$JOBS"

# An abort or a trap the sanitizer does not report itself (one raised inside a library that
# prints nothing first) still ends with the stack it came from.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:handle_abort=1:handle_sigill=1:handle_sigtrap=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$BUILD"
# Tests that need the whole machine (the browser tests) are RUN_SERIAL: ctest runs them alone.
ctest --output-on-failure -j"$JOBS" --timeout 300

# ctest runs each test in a process of its own; here each program runs whole, its tests in
# a shuffled order, so a test that leaves state behind for a later one (or reads what an
# earlier one left) fails the run. Each program runs twice: with seed 1, and with a second
# seed drawn anew for every run (printed), so that runs over time try many orders and a
# failure names the seed that repeats it. Same sanitizer settings as under ctest; the
# runs go QMX_JOBS at once, the slowest first, and those that need the whole machine
# (*AloneTest) one by one afterwards. A failed program is named with its seed and output.
SEEDS="1 $((RANDOM % 99998 + 2))"
WHOLE=$(mktemp -d)
trap 'rm -rf "$WHOLE"' EXIT
export WHOLE SEEDS QMX_LSAN_SUPPRESSIONS="$ROOT/tests/support/jsc-lsan.supp"
runWhole() {
  local program=$1 seed=$2 name status start
  name=$(basename "$program")
  start=$(date +%s)
  # With the leak suppressions, as under ctest: a program that starts pages would fail on
  # the engine's own leaks without them.
  LSAN_OPTIONS=suppressions=$QMX_LSAN_SUPPRESSIONS \
    timeout 1200 "$program" --gtest_shuffle --gtest_random_seed="$seed" >"$WHOLE/$name.$seed.log" 2>&1 && status=0 || status=$?
  echo "$name, seed $seed: exit $status after $(($(date +%s) - start)) s"
  if [ "$status" -ne 0 ]; then
    echo "$name $seed" >>"$WHOLE/failed"
    # The command that repeats the run as it ran: same folder, same sanitizer settings.
    printf '(cd %q && LSAN_OPTIONS=%q ASAN_OPTIONS=%q UBSAN_OPTIONS=%q %q --gtest_shuffle --gtest_random_seed=%q)\n' \
      "$(pwd)" "suppressions=$QMX_LSAN_SUPPRESSIONS" "$ASAN_OPTIONS" "$UBSAN_OPTIONS" "$program" "$seed" \
      >"$WHOLE/$name.$seed.repeat"
  fi
}
export -f runWhole
mapfile -t grouped < <(find tests -name '*_tests' -type f -executable | sort)
mapfile -t alone < <(find tests -name '*AloneTest' -type f -executable | sort)
programs=$((${#grouped[@]} + ${#alone[@]}))
# One run is a program and a seed; the two seeds of a program run side by side, and the
# programs that take minutes whole (the web view's and the demo's) start first, so that
# the slowest run, not the sum of its two, is what the whole phase waits for.
runs=()
for slow in platform_ui_web_tests demo_tests; do
  for i in "${!grouped[@]}"; do
    if [ "$(basename "${grouped[$i]}")" = "$slow" ]; then
      for seed in $SEEDS; do runs+=("${grouped[$i]}" "$seed"); done
      unset 'grouped[$i]'
    fi
  done
done
for program in "${grouped[@]}"; do
  for seed in $SEEDS; do runs+=("$program" "$seed"); done
done
echo "Each test program whole, shuffled with the seeds $SEEDS:"
printf '%s\0' "${runs[@]}" | xargs -0 -n2 -P"$JOBS" bash -c 'runWhole "$1" "$2"' _
for program in "${alone[@]}"; do
  for seed in $SEEDS; do runWhole "$program" "$seed"; done
done
failed=0
if [ -s "$WHOLE/failed" ]; then
  failed=$(cut -d' ' -f1 "$WHOLE/failed" | sort -u | wc -l)
  while read -r name seed; do
    echo "===== $name failed whole with seed $seed; repeat it with:"
    echo "  $(cat "$WHOLE/$name.$seed.repeat")"
    echo "===== its output:"
    cat "$WHOLE/$name.$seed.log"
  done <"$WHOLE/failed"
  echo "test.sh: test programs that fail whole and shuffled (program seed): $(tr '\n' ',' <"$WHOLE/failed" | sed 's/,$//; s/,/, /g')" >&2
fi
# Worded apart from a test tally: ctest's closing lines above count the tests.
echo "Test programs run whole and shuffled with the seeds $SEEDS: $((programs - failed)) of $programs passed"
[ "$failed" -eq 0 ]
