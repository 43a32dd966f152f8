#!/usr/bin/env bash
# Installs the project with pip into a fresh virtual environment, which builds the module in a build
# environment of its own (scikit-build-core and pybind11 from PyPI), and uses it from outside the source
# tree on the sample installation that the wheel carries.
#
# Usage: test_pip_install.sh <source dir> <python>
set -euo pipefail
source=$1 python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$python" -m venv "$work/venv"
log="$work/pip.log"
env -u LD_PRELOAD -u PYTHONPATH "$work/venv/bin/python" -m pip install --disable-pip-version-check "$source" \
    > "$log" 2>&1 || { echo "pip install failed:"; cat "$log"; exit 1; }

cd "$work"
out=$(env -u LD_PRELOAD -u PYTHONPATH "$work/venv/bin/python" - <<'SCRIPT'
import os, sys, pyflumo
installation = os.path.join(sys.prefix, "share", "pyflumo", "installation") + "/"
model = pyflumo.create_new_flumo_case(os.path.join(os.getcwd(), "case.hxi"), installation)
print(os.path.basename(repr(model)), model.get_possible_node_type()[0])
model.close()
print(pyflumo.FlumoEngine.get_instance(installation))
SCRIPT
)
expected="case.hxi> Hydraulic node
<FlumoEngine object>"
[ "$out" = "$expected" ] || { printf 'the installed module printed:\n%s\nexpected:\n%s\n' "$out" "$expected"; exit 1; }
echo "$out"
