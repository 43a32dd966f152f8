"""FlumoModel: construction, lookups, queries, units, existence tests and the case's life (close,
initialize, new case), with the misuse that must never end the interpreter."""
import os
import weakref

import pytest

import pyflumo
from conftest import assert_child_ok, collect


def test_constructor_keywords_and_representation(case_path, installation):
    model = pyflumo.FlumoModel(model_file=case_path, bin_file=installation)
    assert repr(model) == f"<FlumoModel object: {case_path}>"
    assert (model.get_case_path(), model.get_flumobin()) == (case_path, installation)
    assert os.path.exists(case_path)
    model.close()
    again = pyflumo.FlumoModel(case_path, installation, upgrade_model=False)
    assert again.get_case_path() == case_path
    again.close()


def test_constructor_refuses_a_folder_without_definitions(case_path, installation):
    with pytest.raises(ValueError) as error:
        pyflumo.FlumoModel(case_path, installation.rstrip("/"))
    assert str(error.value) == (f"Not a valid Flumo bin directory,  flumodef.dat not found:"
                                f"{installation.rstrip('/')}Flumodef.dat")


def test_model_docstring():
    doc = pyflumo.FlumoModel.__doc__
    assert doc.startswith("\nCreates a new flumo_model object.\n\nThe flumo_model class is the main interface")
    assert ":param upgrade_model: Upgrade the model to the latest version of FLUMO.\n:type upgrade_model: bool\n" in doc
    assert doc.endswith(":return: A flumo_model object.\n:rtype: flumo_model\n        ")
    assert doc in pyflumo.FlumoModel.__init__.__doc__
    assert pyflumo.FlumoModel.initialize.__doc__ .startswith("initialize(self: pyflumo.FlumoModel, arg0: str, arg1: bool)")


@pytest.mark.parametrize("lookup, message", [
    (lambda m: m.get_component(component_name="P Nope"), "P Nopedoes not exist in FlumoModel object"),
    (lambda m: m.get_node(nodename="N Nope"), "N Nopedoes not exist in FlumoModel object"),
    (lambda m: m.get_signal_line(sig_name="S Nope"), "S Nope not found"),
    (lambda m: m.get_property(name="Nope"), "Nope does not exist in FlumoModel object"),
])
def test_lookups_of_what_the_model_lacks(model, lookup, message):
    with pytest.raises(ValueError) as error:
        lookup(model)
    assert str(error.value) == message


def test_an_empty_case(model):
    assert list(model) == []
    for query in ["get_components_name_with_keyword", "get_components_with_keyword", "get_nodes_with_keyword",
                  "get_signal_lines_with_keyword", "get_node_names_with_keyword",
                  "get_signal_line_names_with_keyword"]:
        assert getattr(model, query)(keyword="k") == [], query
    assert model.validate_model_input() == {} and model.validate_connectivity() == {}
    assert model.get_number_of_species() == 0
    assert "Pipe" in model.get_possible_phys_comp_type()
    assert "Hydraulic node" in model.get_possible_node_type()
    assert "Sensor" in model.get_possible_ctrl_comp_type()


def test_existence_by_name_and_by_object(model):
    assert not model.component_exists(comp_name="P Nope")
    assert not model.node_exists(node="N Nope")
    assert not model.sig_line_exists(sig_line="S Nope")
    # Items a script makes belong to no model.
    assert not model.node_exists(node=pyflumo.FlumoNode())
    assert not model.sig_line_exists(sig_line=pyflumo.FlumoSignalLine())
    with pytest.raises(TypeError):
        model.node_exists(node=3)


def test_modified_flag_and_units(model):
    model.set_modified(changed=False)
    assert not model.is_modified()
    model.set_modified(True)
    assert model.is_modified()
    model.switch_to_unit_SI()
    assert model.get_current_dim(unit_key="length") == "m"
    model.switch_to_transient_mode()


def test_the_same_model_opens_other_cases(model, tmp_path):
    other = str(tmp_path / "other.hxi")
    model.new_flumo_case(casename=other)
    assert repr(model) == f"<FlumoModel object: {other}>"
    first = str(tmp_path / "case.hxi")
    model.initialize(first, False)
    assert model.get_case_path() == first
    with pytest.raises(TypeError):
        model.initialize(case_path=first, upgrade=False)


def test_calls_after_close_never_end_the_interpreter(installation, tmp_path):
    printed = assert_child_ok(f"""
        import pyflumo
        model = pyflumo.create_new_flumo_case({str(tmp_path / 'case.hxi')!r}, {installation!r})
        density = model.get_property("Density")
        model.close()
        for call in ["save_model_input", "reload_input", "reload_output", "load_steady_messages",
                     "load_unsteady_messages", "finalize_unsteady", "stop_simulation", "is_simulation_running",
                     "re_calculate_hcs", "validate_model_input", "close"]:
            try:
                getattr(model, call)()
            except (RuntimeError, ValueError, IndexError):
                pass
        density.set_scalar(1.5)
        model.close()
        del model
        print(density.get_scalar_float())
        """)
    assert printed == "1.5\n"


def test_a_dropped_model_is_freed(case_path, installation):
    model = pyflumo.create_new_flumo_case(case_path, installation)
    gone = weakref.ref(model)
    del model
    collect()
    assert gone() is None
