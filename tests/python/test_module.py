"""The module entry: the interpreter check, the registration order, the module function and the
enumeration of item kinds."""
import ast
import builtins
import collections.abc
import os
import pydoc
import re
import subprocess
import sys
import typing

import pytest

import pyflumo
from conftest import collect, registered

BUILT_FOR = f"{sys.version_info.major}.{sys.version_info.minor}"


def test_registration_order():
    registered = [name for name in vars(pyflumo) if not name.startswith("__")]
    assert registered == [
        "create_new_flumo_case", "FlumoType", "physical", "control", "node", "signal_line",
        "FlumoItem", "FlumoProperty", "FlumoComponent", "FlumoTable", "FlumoNode", "FlumoSignalLine",
        "FlumoModel", "FlumoEngine",
    ]


def test_module_docstring():
    assert pyflumo.__doc__ == (
        "\n        Some module documentation\n\n        Extended module documentation.\n    ")


def test_item_kinds_are_exported_and_convert_to_their_numbers():
    kinds = [(pyflumo.physical, 0), (pyflumo.control, 1), (pyflumo.node, 2), (pyflumo.signal_line, 3)]
    for kind, number in kinds:
        assert int(kind) == number
    assert pyflumo.node is pyflumo.FlumoType.node
    assert list(pyflumo.FlumoType.__members__) == ["physical", "control", "node", "signal_line"]


def import_reporting(version):
    """Imports the module in a program that embeds the interpreter and reports the version text to the
    module's entry as Py_GetVersion; returns what the import printed: its ImportError or "imported"."""
    host = os.environ.get("FLUMO_VERSION_CHECK_HOST")
    if not host:
        pytest.fail("the embedding program was not built: the interpreter's library was not found")
    child = subprocess.run([host, version], capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, child.stderr
    return child.stdout


@pytest.mark.parametrize("version", [
    f"3.{sys.version_info.minor + 1}.0 (main) [GCC]",
    f"{BUILT_FOR}0.1 (main) [GCC]",
    "3.14.0 (main) [GCC]",
])
def test_import_refuses_another_interpreter_version(version):
    assert import_reporting(version) == (
        f"Python version mismatch: module was compiled for Python {BUILT_FOR}, but the interpreter version is "
        f"incompatible: {version}.\n")


def test_import_accepts_any_patch_level_of_its_version():
    assert import_reporting(f"{BUILT_FOR}.99 (main) [GCC]") == "imported\n"


def test_create_new_flumo_case_hands_python_a_model(case_path, installation):
    model = pyflumo.create_new_flumo_case(case_path, installation)
    assert isinstance(model, pyflumo.FlumoModel)
    assert repr(model) == f"<FlumoModel object: {case_path}>"
    assert os.path.exists(case_path)
    model.close()
    del model
    collect()


def test_create_new_flumo_case_takes_its_arguments_by_position_only(case_path, installation):
    with pytest.raises(TypeError):
        pyflumo.create_new_flumo_case(case_path=case_path, program_dir=installation)
    assert pyflumo.create_new_flumo_case.__doc__.endswith("Creates a new Flumo case\n")


def test_create_new_flumo_case_refuses_a_folder_without_definitions(case_path, tmp_path):
    folder = str(tmp_path) + "/"
    with pytest.raises(ValueError) as error:
        pyflumo.create_new_flumo_case(case_path, folder)
    assert str(error.value) == f"Not a valid Flumo bin directory,  flumodef.dat not found:{folder}Flumodef.dat"
    assert not os.path.exists(case_path)


def test_a_case_path_holding_a_nul_is_refused_before_the_case_goes(case_path, installation):
    pyflumo.create_new_flumo_case(case_path, installation).close()
    before = open(case_path, "rb").read()
    for call in (lambda: pyflumo.create_new_flumo_case(case_path + "\0", installation),
                 lambda: pyflumo.FlumoModel(case_path + "\0x", installation)):
        with pytest.raises(ValueError, match="holds a NUL byte, which no path can hold"):
            call()
    assert open(case_path, "rb").read() == before


def test_a_case_path_whose_other_files_would_cut_a_character_is_refused_as_text(tmp_path, installation):
    # The output file's name replaces the last three bytes of the path: here the middle of a character,
    # which no message naming the file could carry to Python.
    case_path = str(tmp_path / "Messung-東京1")
    message = (f"The case path {case_path} cannot be used: the names of the case's other files replace its last "
               'three bytes, which would cut a character in two; end the case path in ".hxi"')
    for call in (lambda: pyflumo.create_new_flumo_case(case_path, installation),
                 lambda: pyflumo.FlumoModel(case_path, installation)):
        with pytest.raises(ValueError) as error:
            call()
        assert str(error.value) == message
    assert os.listdir(tmp_path) == []
    model = pyflumo.FlumoModel(case_path + ".hxi", installation)
    try:
        assert model.get_case_path() == case_path + ".hxi"
    finally:
        model.close()


@pytest.mark.parametrize("cls", [pyflumo.FlumoItem, pyflumo.FlumoProperty, pyflumo.FlumoComponent,
                                 pyflumo.FlumoTable, pyflumo.FlumoNode, pyflumo.FlumoSignalLine,
                                 pyflumo.FlumoModel, pyflumo.FlumoEngine])
def test_every_method_has_a_docstring_of_the_template(cls):
    for name in registered(cls):
        if name.startswith("__") or (cls is pyflumo.FlumoModel and name == "initialize"):
            continue
        doc = getattr(cls, name).__doc__
        overloads = len(re.findall(r"^\d+\. ", doc, re.M)) if "Overloaded function." in doc else 1
        # After pybind11's signature line: a line break, the summary, ..., ":return:", ":rtype:", blanks.
        assert len(re.findall(r"\n\n\n        \S.*\n\n", doc)) == overloads, name
        assert len(re.findall(r"\n        :return: .+\n        :rtype: .+\n        ", doc)) == overloads, name


CLASSES = [pyflumo.FlumoType, pyflumo.FlumoItem, pyflumo.FlumoProperty, pyflumo.FlumoComponent, pyflumo.FlumoTable,
           pyflumo.FlumoNode, pyflumo.FlumoSignalLine, pyflumo.FlumoModel, pyflumo.FlumoEngine]


def signatures():
    """(where, signature) of every signature that pybind11 wrote into a docstring of the module: the module
    function's and every member's, one per overload, each as a def line of Python."""
    members = [("create_new_flumo_case", pyflumo.create_new_flumo_case)]
    members += [(f"{cls.__name__}.{name}", getattr(cls, name)) for cls in CLASSES for name in vars(cls)]
    members = [(where, member) for where, member in members if callable(member) or isinstance(member, property)]
    for where, member in members:
        for line in (getattr(member, "__doc__", None) or "").splitlines():
            found = re.match(r"(?:\d+\. )?\w+(\(.*\)(?: -> .+)?)$", line)
            if found:
                yield where, f"def f{found.group(1)}: pass"


def names(node):
    """The dotted names that an annotation spells."""
    if isinstance(node, ast.Name):
        return [node.id]
    if isinstance(node, ast.Attribute):
        return [name + "." + node.attr for name in names(node.value)]
    return [name for child in ast.iter_child_nodes(node) for name in names(child)]


def resolves(name):
    """Whether the dotted name is a builtin or an attribute of typing, collections.abc or the module."""
    root, *path = name.split(".")
    if not path:
        return hasattr(builtins, root)
    found = {"typing": typing, "collections": collections, "pyflumo": pyflumo}.get(root)
    for attribute in path:
        found = getattr(found, attribute, None)
    return found is not None


def test_every_signature_names_the_module_s_classes_and_no_cxx_type():
    # A class registered after a method that takes or returns it used to be named there by its C++ name.
    found = list(signatures())
    for where, signature in found:
        function = ast.parse(signature).body[0]
        parameters = function.args.posonlyargs + function.args.args + function.args.kwonlyargs
        for annotation in [parameter.annotation for parameter in parameters] + [function.returns]:
            for name in names(annotation) if annotation else []:
                assert resolves(name), f"{where}: {signature}"
    assert ("FlumoModel.get_node",
            "def f(self: pyflumo.FlumoModel, nodename: str) -> pyflumo.FlumoNode: pass") in found
    help_text = pydoc.render_doc(pyflumo.FlumoModel.get_node, renderer=pydoc.plaintext)
    assert "get_node(self: pyflumo.FlumoModel, nodename: str) -> pyflumo.FlumoNode\n" in help_text
