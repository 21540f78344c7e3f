#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo host application.
# Options after ./run.sh go to the demo (try ./run.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMX_BUILD_TESTS=OFF -DQMX_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target qmxdemo
exec "$BUILD/demo/qmxdemo" "$@"
