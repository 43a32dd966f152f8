#!/usr/bin/env bash
# Installs what is missing, builds the library, the Python module and the sample installation, and runs
# the demonstration script (demo/flumo_demo.py) on that installation.
set -euo pipefail
cd "$(dirname "$0")"
bash packages.sh
build=${FLUMO_DEMO_BUILD:-build}
# Every build runs a given number of jobs: one per processor unless FLUMO_JOBS says otherwise (make
# without a count, in a folder the README's CMake line configured, would start them all at once).
jobs=${FLUMO_JOBS:-$(nproc)}
# Ninja for a new build folder; a folder already configured (by the README's CMake line, say) keeps
# its generator, which CMake cannot change.
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
# The module builds against a virtual environment of its own in the build folder, which gets pybind11
# from PyPI; the script runs in it.
mkdir -p "$build"
venv="$(cd "$build" && pwd)/venv"
if ! "$venv/bin/python" -c 'import pybind11' 2>/dev/null; then
  python3 -m venv "$venv"
  "$venv/bin/python" -m pip install --quiet --disable-pip-version-check 'pybind11>=3,<4'
fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DFLUMO_TESTS=OFF -DFLUMO_DEMO=ON -DFLUMO_PYTHON=ON \
  -DPython_EXECUTABLE="$venv/bin/python" -Dpybind11_DIR="$("$venv/bin/python" -m pybind11 --cmakedir)"
cmake --build "$build" --parallel "$jobs"
PYTHONPATH="$build/python" "$venv/bin/python" demo/flumo_demo.py "$build/installation/" "$build/demo-case/"
