#!/usr/bin/env bash
# Installs what is missing, builds the library and the sample installation, and runs the demonstration.
set -euo pipefail
cd "$(dirname "$0")"
bash packages.sh
build=${FLUMO_DEMO_BUILD:-build}
# Ninja for a new build folder; a folder already configured (by the README's CMake line, say) keeps
# its generator, which CMake cannot change.
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DFLUMO_TESTS=OFF
cmake --build "$build" --parallel
"$build"/demo/flumo_demo "$build"/installation/
