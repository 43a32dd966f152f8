#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds the consumer project against it with CMake's default
# generator, and runs it with no environment variable set: the installed library must find the container
# library by itself and the package must hand over the sample installation. The installed simulators
# must run from where they are installed too, without the build folder, and from a copy of the
# installation folder alone. Where the build holds the Python module, the install holds it with its stub:
# a script runs it from there, and mypy, strict, types the script through the stub beside it.
#
# Usage: test_consumer.sh <build dir> <consumer source dir> <C++ compiler> [<compile and link flags>]
# With the module: FLUMO_PYTHON (its interpreter, with mypy), FLUMO_PYTHON_SITE (its folder under the
# prefix) and FLUMO_PYTHON_PRELOAD (what the interpreter must preload for it, if anything) set.
set -euo pipefail
build=$1 consumer=$2 compiler=$3 flags=${4:-}
. "$(dirname "$0")/installed_run_paths.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() { # runs a step quietly, showing its output only when it fails
    local log="$work/step.log"
    "$@" > "$log" 2>&1 || { echo "failed: $*"; cat "$log"; exit 1; }
}

run cmake --install "$build" --prefix "$work/prefix"
installation=$work/prefix/share/pyflumo/installation
check_installed_run_paths "$work/prefix/lib" "$installation"
mkdir "$work/simulators"
check_simulators_run "$installation" "$work/simulators"

run cmake -S "$consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
run cmake --build "$work/build" --parallel 4

out=$(env -u LD_LIBRARY_PATH "$work/build/consumer" 2>&1) || { echo "consumer failed: $out"; exit 1; }
expected="definitions 4.7.2: Pipe with 2 connection points"
[ "$out" = "$expected" ] || { printf 'consumer printed:\n%s\nexpected:\n%s\n' "$out" "$expected"; exit 1; }
echo "$out"

[ -n "${FLUMO_PYTHON:-}" ] || exit 0
site=$work/prefix/$FLUMO_PYTHON_SITE
for file in pyflumo-stubs/__init__.pyi pyflumo-stubs/py.typed; do
  [ -f "$site/$file" ] || { echo "the install holds no $file beside the module in $site"; exit 1; }
done
cat > "$work/script.py" <<'SCRIPT'
import sys

import pyflumo

model = pyflumo.create_new_flumo_case(sys.argv[1], sys.argv[2])
print(model.get_possible_node_type()[0])
model.close()
SCRIPT
out=$(cd "$work" && env -u LD_LIBRARY_PATH PYTHONPATH="$site" LD_PRELOAD="$FLUMO_PYTHON_PRELOAD" \
  ASAN_OPTIONS=detect_leaks=0 "$FLUMO_PYTHON" script.py "$work/case.hxi" "$installation/" 2>&1) ||
  { echo "the installed module failed: $out"; exit 1; }
[ "$out" = "Hydraulic node" ] || { printf 'the installed module printed:\n%s\n' "$out"; exit 1; }
(cd "$work" && run env -u LD_PRELOAD PYTHONPATH="$site" "$FLUMO_PYTHON" -m mypy --strict script.py)
echo "$out"
