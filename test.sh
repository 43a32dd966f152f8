#!/usr/bin/env bash
# Installs what is missing, checks that every include points down the floors, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, generates the sample installation and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash packages.sh
bash tools/check_layers.sh
build=${FLUMO_TEST_BUILD:-build-test}
# Ninja for a new build folder; a folder already configured (by the README's CMake line, say) keeps
# its generator, which CMake cannot change.
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DFLUMO_SANITIZE=ON
cmake --build "$build" --parallel
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
