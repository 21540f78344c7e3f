#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo host application.
# Options after ./run.sh go to the demo (try ./run.sh --help).
set -euo pipefail
# The demo's usage names the command as the user typed it.
COMMAND="$0"
cd "$(dirname "$0")"
# Compiler jobs: one per core, or QMX_JOBS on a machine shared with others.
JOBS=${QMX_JOBS:-$(nproc)}
case "$JOBS" in
  '' | *[!0-9]* | 0) echo "run.sh: QMX_JOBS must be a whole number above 0, not '$JOBS'" >&2; exit 2 ;;
esac
./scripts/install-deps.sh demo

BUILD=build/release
# Configured once: the build runs CMake again by itself when a CMakeLists.txt changes.
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMX_BUILD_TESTS=OFF -DQMX_BUILD_BENCH=OFF >/dev/null
fi
# Once built, the build speaks only when it has something to do or fails: its check of the
# source folders and its "no work to do" would otherwise stand ahead of the transcript on
# every run. The first build keeps the terminal's own progress line.
if [ -x "$BUILD/demo/qmxdemo" ]; then
  cmake --build "$BUILD" -j"$JOBS" --target qmxdemo |
    { grep -v -x -E -e '\[0/[0-9]+\] Re-checking globbed directories\.\.\.' -e 'ninja: no work to do\.' || true; }
else
  cmake --build "$BUILD" -j"$JOBS" --target qmxdemo
fi
QMX_DEMO_COMMAND="$COMMAND" exec "$BUILD/demo/qmxdemo" "$@"
