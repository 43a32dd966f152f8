#!/usr/bin/env bash
# Makes the records of saved cases (tests/storage/saved_cases/) again with the code of this tree. Run it only
# when a change is meant to change what a save writes, and review the difference of the records with the
# change: every line that moves is a value that saves now write differently.
#
# Usage: tools/regenerate_saved_cases.sh   (the build folder is build-test, or FLUMO_TEST_BUILD; test.sh
#                                          configures it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FLUMO_TEST_BUILD:-build-test}
[ -f "$build/CMakeCache.txt" ] || { echo "configure $build first (bash test.sh does)"; exit 1; }
cmake --build "$build" --target test_saved_cases --parallel 4
FLUMO_SAVED_CASES=write "$build/tests/storage/test_saved_cases" --gtest_brief=1
git status --short tests/storage/saved_cases
git diff --stat tests/storage/saved_cases
