#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Idempotent: installs only what is missing, and refreshes the package lists only then.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libsqlite3-dev
  libboost-dev libcurl4-openssl-dev libssl-dev libplist-dev nlohmann-json3-dev nettle-dev
  libcairo2-dev libpango1.0-dev libgif-dev
  libgumbo-dev libjavascriptcoregtk-4.1-dev liblitehtml-dev
  libsdl2-dev xvfb xauth xdotool
  fonts-dejavu-core fonts-wqy-microhei fonts-noto-cjk
  curl openssl ca-certificates chromium tzdata
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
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
