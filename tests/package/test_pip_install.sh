#!/usr/bin/env bash
# Installs the project with pip into a fresh virtual environment, which builds the module through
# scikit-build-core, and uses it from outside the source tree on the sample installation that the wheel
# carries, with pip's build folder gone: what is installed must find what it loads from where it lies.
# The module's stub is installed beside it, where mypy finds it for the README's example.
# The build folder is only moved aside meanwhile and kept between runs, so that a run rebuilds only what
# changed.
#
# Usage: test_pip_install.sh <source dir> <python, with mypy> <work folder>
set -euo pipefail
source=$1 python=$2 work=$3
. "$(dirname "$0")/installed_run_paths.sh"
mkdir -p "$work"
# A run that was killed left the build folder aside.
if [ -d "$work/build-aside" ]; then rm -rf "$work/build"; mv "$work/build-aside" "$work/build"; fi
rm -rf "$work/venv" "$work/run"
mkdir "$work/run"

"$python" -m venv "$work/venv"
pip=("$work/venv/bin/python" -m pip --disable-pip-version-check)
log="$work/pip.log"
# This is the test suite's one release build, of the library, the module and the sample installation: it
# treats compiler warnings as errors, so that the release build of users stays free of them (the
# optimiser's checks, such as GCC's -Wrestrict, see only what a release build compiles).
{
  env -u LD_PRELOAD -u PYTHONPATH "${pip[@]}" install 'scikit-build-core>=0.10' 'pybind11>=3,<4' &&
  env -u LD_PRELOAD -u PYTHONPATH "${pip[@]}" install --no-build-isolation \
      --config-settings=build-dir="$work/build" \
      --config-settings=cmake.define.CMAKE_COMPILE_WARNING_AS_ERROR=ON "$source"
} > "$log" 2>&1 || { echo "pip install failed:"; cat "$log"; exit 1; }

mv "$work/build" "$work/build-aside"
trap 'mv "$work/build-aside" "$work/build"' EXIT
installation=$("$work/venv/bin/python" -c 'import os, sys; print(os.path.join(sys.prefix, "share", "pyflumo", "installation") + "/")')
check_installed_run_paths "$work"/venv/lib/python3*/site-packages/pyflumo*.so \
  "$work"/venv/lib/python3*/site-packages/pyflumo.libs "$installation"
site=$(echo "$work"/venv/lib/python3*/site-packages)
cmp "$source/python/pyflumo.pyi" "$site/pyflumo-stubs/__init__.pyi" && [ -f "$site/pyflumo-stubs/py.typed" ] ||
  { echo "pip installed no stub or another one beside the module:"; ls "$site"; exit 1; }
mkdir "$work/run/simulators"
check_simulators_run "$installation" "$work/run/simulators"

cd "$work/run"
out=$(env -u LD_PRELOAD -u PYTHONPATH "$work/venv/bin/python" - <<'SCRIPT'
import os, shutil, sys, pyflumo
installation = os.path.join(sys.prefix, "share", "pyflumo", "installation") + "/"
model = pyflumo.create_new_flumo_case(os.path.join(os.getcwd(), "case.hxi"), installation)
print(os.path.basename(repr(model)), model.get_possible_node_type()[0])
model.close()
print(pyflumo.FlumoEngine.get_instance(installation))
# The installed sample case opens and runs as it stands.
shutil.copyfile(installation + "samples/pipeline.hxi", "pipeline.hxi")
model = pyflumo.FlumoModel(os.path.abspath("pipeline.hxi"), installation)
model.run_steady()
print(model.get_component("P main").get_property("Head").get_series_pipe()[-1])
model.close()
SCRIPT
)
expected="case.hxi> Hydraulic node
<FlumoEngine object>
[99.0]"
[ "$out" = "$expected" ] || { printf 'the installed module printed:\n%s\nexpected:\n%s\n' "$out" "$expected"; exit 1; }
echo "$out"

# The demonstration runs the installed simulators of the installed sample installation, steady and
# transient.
env -u LD_PRELOAD -u PYTHONPATH "$work/venv/bin/python" "$source/demo/flumo_demo.py" "$installation" "$work/run/demo" \
  > "$work/demo.log" 2>&1 || { echo "the demonstration failed with the installed module:"; cat "$work/demo.log"; exit 1; }

# The README's Python example, run as the README shows it (the first python block of its section on the
# module) in a folder of its own, prints what the README says it prints (the text block after it).
readme_block() { # <language>
  "$work/venv/bin/python" - "$source/README.md" "$1" <<'SCRIPT'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
section = text.partition("\n## Using the module from Python\n")[2].partition("\n## ")[0]
block = re.search(r"^```" + sys.argv[2] + r"\n(.*?)^```$", section, re.S | re.M)
if block is None:
    sys.exit(f"the README's section on the module holds no {sys.argv[2]} block")
sys.stdout.write(block.group(1))
SCRIPT
}
mkdir "$work/run/readme"
readme_block python > "$work/run/readme/example.py"
expected=$(readme_block text)
out=$(cd "$work/run/readme" && env -u LD_PRELOAD -u PYTHONPATH "$work/venv/bin/python" example.py 2>&1) ||
  { echo "the README's example failed:"; echo "$out"; exit 1; }
[ "$out" = "$expected" ] || { printf "the README's example printed:\n%s\nthe README says:\n%s\n" "$out" "$expected"; exit 1; }
echo "$out"
# A user's mypy, run for the environment's interpreter, finds the installed stub.
(cd "$work/run/readme" && env -u LD_PRELOAD -u PYTHONPATH "$python" -m mypy --strict \
  --python-executable "$work/venv/bin/python" example.py) || { echo "mypy failed on the README's example"; exit 1; }
