#!/usr/bin/env bash
# Installs what is missing, checks that every include points down the floors, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer (the Python module too), generates the sample
# installation and runs every test, the Python tests with pytest among them.
set -euo pipefail
cd "$(dirname "$0")"
bash packages.sh
bash tools/check_layers.sh
build=${FLUMO_TEST_BUILD:-build-test}
# Every build runs a given number of jobs: one per processor unless FLUMO_JOBS says otherwise (make
# without a count, in a folder the README's CMake line configured, would start them all at once).
jobs=${FLUMO_JOBS:-$(nproc)}
# Ninja for a new build folder; a folder already configured (by the README's CMake line, say) keeps
# its generator, which CMake cannot change.
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
# The Python module and its tests build against a virtual environment of their own in the build folder,
# which gets pybind11, scikit-build-core (for the pip install test), pytest and the checkers of the module's
# stub from PyPI. The stub is what pybind11-stubgen makes of the signatures that pybind11 writes, checked by
# mypy: these three are pinned, so that no new release of one makes the tree's stub wrong, and an
# environment that holds other versions of them gets these.
mkdir -p "$build"
venv="$(cd "$build" && pwd)/venv"
tools=('pybind11==3.1.0' 'pybind11-stubgen==3.0.0' 'mypy==2.4.1' 'scikit-build-core>=0.10' 'pytest>=7')
if ! "$venv/bin/python" - "${tools[@]}" 2>/dev/null <<'CHECK'; then
import sys
from importlib.metadata import version
from packaging.requirements import Requirement
sys.exit(not all(Requirement(r).specifier.contains(version(Requirement(r).name)) for r in sys.argv[1:]))
CHECK
  [ -x "$venv/bin/python" ] || python3 -m venv "$venv"
  "$venv/bin/python" -m pip install --quiet --disable-pip-version-check "${tools[@]}"
fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DFLUMO_SANITIZE=ON -DFLUMO_TESTS=ON \
  -DFLUMO_DEMO=ON -DFLUMO_PYTHON=ON -DPython_EXECUTABLE="$venv/bin/python" \
  -Dpybind11_DIR="$("$venv/bin/python" -m pybind11 --cmakedir)"
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
