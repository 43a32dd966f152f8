#!/usr/bin/env bash
# Makes the module's stub (python/pyflumo.pyi) again: what pybind11-stubgen makes of the module built in this
# tree. Run it when a change to the module changes a signature or a docstring (the stub test says so), and
# review the stub's difference with the change.
#
# Usage: tools/regenerate_stub.sh   (the build folder is build-test, or FLUMO_TEST_BUILD; test.sh configures it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FLUMO_TEST_BUILD:-build-test}
[ -f "$build/CMakeCache.txt" ] || { echo "configure $build first (bash test.sh does)"; exit 1; }
cmake --build "$build" --target pyflumo --parallel 4
# The stub test writes the stub first; its other checks read the copy beside the module, which the build
# then brings up to date, and the test is run again on it.
FLUMO_STUB=write ctest --test-dir "$build" -R '^python\.test_stub$' > /dev/null || true
cmake --build "$build" --target pyflumo --parallel 4
ctest --test-dir "$build" --output-on-failure -R '^python\.test_stub$'
git diff --stat python/pyflumo.pyi
