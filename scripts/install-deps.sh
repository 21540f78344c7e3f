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
  libcairo2-dev libpango1.0-dev libgif-dev libpng-dev
  libgumbo-dev libjavascriptcoregtk-4.1-dev liblitehtml-dev
  libsdl2-dev xvfb xauth xdotool
  fonts-dejavu-core fonts-wqy-microhei fonts-noto-cjk
  curl openssl ca-certificates chromium tzdata
)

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
