#!/usr/bin/env bash
# Installs what is missing, checks that every include points down the floors, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, generates the sample installation and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash packages.sh
bash tools/check_layers.sh
build=${FLUMO_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFLUMO_SANITIZE=ON
cmake --build "$build" --parallel
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
