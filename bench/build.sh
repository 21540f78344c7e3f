#!/usr/bin/env bash
# Builds the benchmark programs for timing: optimised (Release), in a build folder of their
# own, build/bench, so neither ./run.sh's build/release nor ./test.sh's build/test changes.
# One compiler job per core, or QMX_JOBS on a machine shared with others.
#
# Usage: bench/build.sh [TARGET...]   (default: every benchmark program)
# The programs are then build/bench/bench/<name>; run one with --help for its options.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS=${QMX_JOBS:-$(nproc)}
case "$JOBS" in
  '' | *[!0-9]* | 0) echo "bench/build.sh: QMX_JOBS must be a whole number above 0, not '$JOBS'" >&2; exit 2 ;;
esac
"$ROOT/scripts/install-deps.sh"

BUILD="$ROOT/build/bench"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQMX_BUILD_TESTS=OFF -DQMX_BUILD_BENCH=ON >/dev/null
fi
if [ $# -eq 0 ]; then set -- benchmarks; fi
cmake --build "$BUILD" -j"$JOBS" --target "$@"
echo "bench/build.sh: built $* in $BUILD (Release)"
