#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demonstration and the README's CMake line need
# (run as root). make serves CMake's default generator, which the README's line and the package test use.
set -euo pipefail
packages="g++ cmake make ninja-build pkg-config libsqlite3-dev libfmt-dev libgtest-dev nlohmann-json3-dev libboost-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# The Python module builds for the python3 on the PATH, in a virtual environment: it needs that
# interpreter's headers and its venv module.
if ! python3 -c 'import ensurepip, os, sysconfig
assert os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h"))' 2>/dev/null; then
  missing="$missing python3-dev python3-venv"
fi
if [ -n "$missing" ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
