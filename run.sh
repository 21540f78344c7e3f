#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo host application.
# Options after ./run.sh go to the demo (try ./run.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
# Compiler jobs: one per core, or QMX_JOBS on a machine shared with others.
JOBS=${QMX_JOBS:-$(nproc)}
case "$JOBS" in
  '' | *[!0-9]* | 0) echo "run.sh: QMX_JOBS must be a whole number above 0, not '$JOBS'" >&2; exit 2 ;;
esac
./scripts/install-deps.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMX_BUILD_TESTS=OFF -DQMX_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target qmxdemo
exec "$BUILD/demo/qmxdemo" "$@"
