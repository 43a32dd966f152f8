#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demonstration and the README's CMake line need
# (run as root). make serves CMake's default generator, which the README's line and the package test use.
set -euo pipefail
packages="g++ cmake make ninja-build pkg-config libsqlite3-dev libfmt-dev libgtest-dev nlohmann-json3-dev libboost-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
