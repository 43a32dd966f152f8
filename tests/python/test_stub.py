"""The module's stub (python/pyflumo.pyi, beside the module as the stub package pyflumo-stubs): it is what
pybind11-stubgen makes of the module, stubtest finds it true to the module, and mypy, strict, types the
README's example and the demonstration through it, without Any, and finds the faults a script makes.

FLUMO_STUB=write writes the stub that pybind11-stubgen makes instead of comparing (tools/regenerate_stub.sh):
review its difference with the change that made it."""
import difflib
import os
import re
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import pyflumo

SOURCE = Path(__file__).resolve().parents[2]
STUB = SOURCE / "python" / "pyflumo.pyi"

# Two fixes to pybind11-stubgen's printer:
# - It writes the '/' that ends positional-only parameters only before a parameter that takes a keyword, so
#   that a function whose parameters are all positional-only (those the module registers without keyword
#   names) would seem to take keywords: it is told to close such a list with '/'.
# - pybind11 names an int parameter "typing.SupportsInt | typing.SupportsIndex", yet refuses a float there,
#   which has __int__: the stub says typing.SupportsIndex, so that mypy refuses the float as the module does.
GENERATE = """
import sys
import pybind11_stubgen
from pybind11_stubgen.printer import Printer

INT_PARAMETER = ["typing.SupportsInt", "typing.SupportsIndex"]

class FixedPrinter(Printer):
    def print_function(self, func):
        lines = super().print_function(func)
        if func.args and all(arg.pos_only for arg in func.args):
            at = next(i for i, line in enumerate(lines) if line.startswith("def "))
            head, close, tail = lines[at].partition(")")
            lines[at] = head + ", /" + close + tail
        return lines

    def print_type(self, type_):
        if str(type_.name) == "typing.Union" and [str(getattr(member, "name", "")) for member in
                                                  type_.parameters or []] == INT_PARAMETER:
            return "typing.SupportsIndex"
        return super().print_type(type_)

pybind11_stubgen.Printer = FixedPrinter
pybind11_stubgen.main(sys.argv[1:])
"""


def run(folder, *command, **environment):
    """Runs the command in the folder (where mypy leaves its cache) with this test's environment and the
    given variables; returns the finished process, with its output and errors together."""
    return subprocess.run(command, cwd=folder, env=dict(os.environ, **environment), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=600)


def mypy(folder, *arguments):
    """mypy, strict, on the arguments. It reads the stub that lies beside the module in the build folder,
    as a script's mypy reads the one installed beside the module; it needs neither the module nor the
    sanitizers."""
    return run(folder, sys.executable, "-m", "mypy", "--strict", "--no-error-summary",
               "--hide-error-context", "--no-pretty", *arguments, LD_PRELOAD="", MYPY_FORCE_COLOR="0")


def test_the_stub_is_what_pybind11_stubgen_makes_of_the_module(tmp_path):
    generated = run(tmp_path, sys.executable, "-c", GENERATE, "pyflumo", "--exit-code", "-o", str(tmp_path))
    assert generated.returncode == 0, generated.stdout
    made = (tmp_path / "pyflumo.pyi").read_text()
    if os.environ.get("FLUMO_STUB") == "write":
        STUB.write_text(made)
    kept = STUB.read_text()
    assert made == kept, (
        "the stub is not what pybind11-stubgen makes of the module (tools/regenerate_stub.sh makes it):\n" +
        "".join(difflib.unified_diff(kept.splitlines(True), made.splitlines(True), str(STUB), "generated")))


def test_stubtest_finds_the_stub_true_to_the_module(tmp_path):
    checked = run(tmp_path, sys.executable, "-m", "mypy.stubtest", "pyflumo", "--concise",
                  "--allowlist", str(Path(__file__).with_name("stubtest_allowlist.txt")))
    assert checked.returncode == 0, checked.stdout


def readme_example():
    """The README's Python example: the first python block of its section on the module."""
    text = (SOURCE / "README.md").read_text(encoding="utf-8")
    section = text.partition("\n## Using the module from Python\n")[2].partition("\n## ")[0]
    return re.search(r"^```python\n(.*?)^```$", section, re.S | re.M).group(1)


def test_mypy_types_the_readme_example_and_the_demonstration_without_any(tmp_path):
    example = tmp_path / "example.py"
    example.write_text(readme_example())
    checked = mypy(tmp_path, "--disallow-any-expr", str(example), str(SOURCE / "demo" / "flumo_demo.py"))
    assert (checked.returncode, checked.stdout) == (0, "")


def test_mypy_finds_the_faults_of_a_script(tmp_path):
    script = tmp_path / "faults.py"
    script.write_text(textwrap.dedent("""\
        import pyflumo
        model = pyflumo.FlumoModel("case.hxi", "/opt/flumo/bin/")
        pipe = model.get_component("P main")
        pipe.get_property("Length").set_scalr(1.0)
        pipe.get_property("Length").set_scalar([1.0])
        model.get_signal_line("S line").get_input_component().get_name()
        pyflumo.FlumoEngine.get_instance(arg0="/opt/flumo/bin/")
        model.copy_all_from_model(model, offset_x=1.0)
        reveal_type(model.get_route("main"))
        reveal_type(next(iter(pipe)))
        reveal_type(model.split_pipe(pipe, 10))
        pipe.get_property("Head").get_series(pipe.get_num_elements() / 2)
        """))
    checked = mypy(tmp_path, str(script))
    assert checked.stdout.replace(str(script), "faults.py").splitlines() == [
        'faults.py:4: error: "FlumoProperty" has no attribute "set_scalr"; maybe "set_scalar"?  [attr-defined]',
        'faults.py:5: error: No overload variant of "set_scalar" of "FlumoProperty" matches argument type '
        '"list[float]"  [call-overload]',
        'faults.py:5: note: Possible overload variants:',
        'faults.py:5: note:     def set_scalar(self, value: SupportsFloat | SupportsIndex) -> None',
        'faults.py:5: note:     def set_scalar(self, value: str) -> None',
        'faults.py:6: error: Item "None" of "FlumoComponent | None" has no attribute "get_name"  [union-attr]',
        'faults.py:7: error: Unexpected keyword argument "arg0" for "get_instance" of "FlumoEngine"  [call-arg]',
        'faults.py:7: note: "get_instance" defined in "pyflumo"',
        'faults.py:8: error: Unexpected keyword argument "offset_x" for "copy_all_from_model" of "FlumoModel"; '
        'did you mean "offset_x_" or "offset_y"?  [call-arg]',
        'faults.py:8: note: "copy_all_from_model" defined in "pyflumo"',
        'faults.py:9: note: Revealed type is "list[tuple[pyflumo.FlumoComponent, int]]"',
        'faults.py:10: note: Revealed type is "tuple[str, pyflumo.FlumoProperty]"',
        'faults.py:11: note: Revealed type is "pyflumo.FlumoNode"',
        'faults.py:12: error: No overload variant of "get_series" of "FlumoProperty" matches argument type "float"  '
        '[call-overload]',
        'faults.py:12: note: Possible overload variants:',
        'faults.py:12: note:     def get_series(self) -> list[float]',
        'faults.py:12: note:     def get_series(self, index: SupportsIndex) -> list[float]',
    ]


def test_an_int_parameter_takes_what_its_stub_says(model):
    # The stub's SupportsIndex, not pybind11's SupportsInt: the module refuses a float, which has __int__.
    pipe = model.add_component("Pipe", [0.0, 0.0])
    refusals = [(lambda: pipe.is_node_connected(1.0), "is_node_connected(): incompatible function arguments."),
                (lambda: pyflumo.FlumoType(2.0), "__init__(): incompatible constructor arguments.")]
    for call, refusal in refusals:
        with pytest.raises(TypeError) as error:
            call()
        assert str(error.value).splitlines()[0] == refusal + " The following argument types are supported:"
    assert (pipe.is_node_connected(True), pyflumo.FlumoType(2)) == (False, pyflumo.node)


def test_the_stub_itself_passes_mypy_strict(tmp_path):
    # Strict mypy refuses a generic type without its parameters in the stub too, where it would hand a
    # script Any.
    checked = mypy(tmp_path, str(SOURCE / "python" / "pyflumo.pyi"))
    assert (checked.returncode, checked.stdout) == (0, "")
