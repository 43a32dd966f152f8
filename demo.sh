#!/usr/bin/env bash
# Installs what is missing, builds the library and the sample installation, and runs the demonstration.
set -euo pipefail
cd "$(dirname "$0")"
bash packages.sh
build=${FLUMO_DEMO_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFLUMO_TESTS=OFF
cmake --build "$build" --parallel
"$build"/demo/flumo_demo "$build"/installation/
