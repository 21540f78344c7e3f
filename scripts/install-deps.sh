#!/usr/bin/env bash
# Installs the Debian packages of one set:
#   install-deps.sh demo   what ./run.sh needs to build and run the demo host application
#   install-deps.sh test   that and what the tests, fuzz targets and benchmarks need (the default)
# Idempotent: installs only what is missing, and refreshes the package lists only then.
set -euo pipefail

SET=${1:-test}

# The demo build (libraries, tools, demo; no tests or benchmarks) and what the demo uses as it runs.
DEMO_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libsqlite3-dev
  libboost-dev libcurl4-openssl-dev libssl-dev libplist-dev nlohmann-json3-dev nettle-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev libgif-dev libpng-dev
  libgumbo-dev libjavascriptcoregtk-4.1-dev liblitehtml-dev
  libsdl2-dev
  # Text is drawn in these faces; the simulated file service makes its certificates with
  # the openssl command; downloads from real servers check against the system's CAs; the
  # date picker reads the zone database.
  fonts-dejavu-core fonts-noto-cjk
  openssl ca-certificates tzdata
)
# On top for ./test.sh: test and benchmark libraries, the fuzz build's clang, the virtual
# display and the browser of the end-to-end tests, and the developer tools.
TEST_PACKAGES=(
  git
  clang-14 libclang-rt-14-dev
  # Links the test programs (the build takes it where it is installed).
  lld
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  curl chromium
  # The stock file script's tests run it.
  python3
  # qmx-artwork draws the bundle's images with this face.
  fonts-wqy-microhei
)

case "$SET" in
  demo) PACKAGES=("${DEMO_PACKAGES[@]}") ;;
  test) PACKAGES=("${DEMO_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 [demo|test]: demo installs what ./run.sh needs, test (the default) all that ./test.sh needs" >&2
    exit 2
    ;;
esac

# One query for all: a query per package made every run wait seconds before it started.
# dpkg-query names each package it knows (once per architecture) and fails for the others,
# which are then missing too.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  [ "$status" = "install ok installed" ] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
