"""FlumoModel: construction, lookups, queries, units, existence tests, the case's life (close, initialize,
new case), editing, splitting and merging, and the simulator runs with their results, with the misuse that
must never end the interpreter."""
import contextlib
import math
import os
import signal
import sqlite3
import struct
import subprocess
import sys
import textwrap
import time
import weakref

import pytest

import pyflumo
from case_snapshot import differences, snapshot
from conftest import assert_child_ok, collect, copy_fixture_case, registered, run_child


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
    assert (":param upgrade_model: Upgrade the model to the latest version of FLUMO.\n"
            ":type upgrade_model: bool\n") in doc
    assert doc.endswith(":return: A flumo_model object.\n:rtype: flumo_model\n        ")
    assert doc in pyflumo.FlumoModel.__init__.__doc__
    # initialize takes its two arguments by position and has no docstring of its own.
    assert pyflumo.FlumoModel.initialize.__doc__ == (
        "initialize(self: pyflumo.FlumoModel, arg0: str, arg1: bool, /) -> None\n")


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


def test_iteration_visits_the_physical_components_only(every_type):
    entries = list(every_type)
    keys = [key for key, _ in entries]
    assert len(keys) == len(set(keys)) and all(key.startswith("H") for key in keys)
    assert "H0000021" in keys and not any(key.startswith("C") for key in keys)
    for key, component in entries:
        assert isinstance(component, pyflumo.FlumoComponent)
        assert component.get_key_as_string() == key
        assert component is every_type.get_component(component.get_complete_name_spec())


def test_keyword_queries_hand_out_the_models_own_items(every_type):
    assert every_type.get_components_name_with_keyword(keyword="main") == ["P P1"]
    assert every_type.get_components_with_keyword("main")[0] is every_type.get_component("P P1")
    assert every_type.get_nodes_with_keyword("junction") == [every_type.get_node("N J1")]
    assert every_type.get_node_names_with_keyword("junction") == ["N J1"]
    assert every_type.get_signal_lines_with_keyword("loop")[0] is every_type.get_signal_line("Signal Head")
    assert every_type.get_signal_line_names_with_keyword("loop") == ["Signal Head"]
    assert every_type.get_component(component_name="PID PID1").get_class_sort_key() == "PIDCTRL"


def test_routes_are_lists_of_the_models_own_components(every_type):
    pipe, valve = every_type.get_component("P P1"), every_type.get_component("V V1")
    route = every_type.get_route(startcomponent=pipe, endcomponent=valve)
    assert route == [(pipe, 1), (valve, 1)]
    assert route[0][0] is pipe
    assert every_type.get_route(pipe, pipe) == [(pipe, 1)]
    assert every_type.get_route(keyword="main") == [(pipe, 1)]
    route[1][0].set_comment("on the route")
    assert valve.get_comment() == "on the route"


@pytest.mark.parametrize("call, error_type, message", [
    (lambda m: m.get_route("nokw"), ValueError, "No components with keyword nokw"),
    (lambda m: m.get_route(m.get_component("P P1"), m.get_component("PID PID1")), RuntimeError,
     "End edge does not exist!"),
])
def test_route_failures(every_type, call, error_type, message):
    with pytest.raises(error_type) as error:
        call(every_type)
    assert str(error.value) == message


def test_a_route_end_given_as_none_is_refused_before_the_model_runs(every_type):
    with pytest.raises(TypeError):
        every_type.get_route(every_type.get_component("P P1"), None)


def test_route_components_keep_the_model_alive(every_type_path, installation):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        route = pyflumo.FlumoModel({every_type_path!r}, {installation!r}).get_route("main")
        gc.collect()
        print(route, route[0][0].get_connected_node(1))
        """)
    assert printed == "[(<FlumoComponent 'P P1'>, 1)] <FlumoNode 'N J1'>\n"


def test_saved_input_survives_a_reopen_and_unsaved_input_is_undone(every_type, every_type_path, installation):
    wall = every_type.get_component("P P1").get_property("Wall thickness")
    wall.set_scalar(0.02)
    every_type.save_model_input()
    wall.set_scalar(0.03)
    every_type.reload_input()
    assert wall.get_scalar_float() == pytest.approx(0.02)
    every_type.close()
    reopened = pyflumo.FlumoModel(every_type_path, installation)
    assert reopened.get_component("P P1").get_property("Wall thickness").get_scalar_float() == pytest.approx(0.02)
    reopened.close()


def test_reload_undoes_what_its_docstring_lists_and_keeps_the_other_changes(every_type, every_type_path,
                                                                             installation):
    doc = " ".join(pyflumo.FlumoModel.reload_input.__doc__.split())
    assert ("property values and tables, whether they use their action tables, their comments, material names and "
            "angles, as well as the global variables, the units and the modes and options") in doc
    assert ("Unsaved changes to these are undone, and a connection point left free since the last save gets its "
            "saved node back, unless that node was deleted.") in doc
    assert ("names, keywords, disused flags and positions, the signal lines (comments included: they are not read "
            "again), items added or deleted (an added item keeps its values), and connections made to another "
            "node.") in doc

    def state(model):
        pipe = next(c for c in model.get_all_components() if c.get_key_as_string() == key)
        line = next(s for s in model.get_all_signal_lines() if s.get_key_as_string() == line_key)
        components_added = sorted(
            (c.get_complete_name_spec(), c.get_property(value_of[c.get_name()]).get_scalar_float())
            for c in model.get_all_components() if c.get_name() in value_of)
        return (pipe.get_name(), pipe.get_keywords(), pipe.get_position(), pipe.is_disused(),
                len(model.get_all_nodes()), len(model.get_all_signal_lines()),
                [pipe.get_connected_node(point).get_name() for point in (1, 2)],
                line.get_comment(), components_added,
                pipe.get_comment(), pipe.get_material_name(),
                pipe.get_property("Wall thickness").get_scalar_float(),
                model.get_property("Density").get_scalar_float())

    pipe = every_type.get_component("P P1")
    key = pipe.get_key_as_string()
    line_key = every_type.get_all_signal_lines()[1].get_key_as_string()
    value_of = {"P10": "Inner diameter", "PID10": "Gain"}  # of the components added
    saved = state(every_type)
    every_type.change_component_name(pipe, "P9")
    pipe.add_keyword("checked")
    pipe.set_position([5.0, 6.0])
    pipe.set_disused(True)
    every_type.delete_sig_line(every_type.get_all_signal_lines()[0])
    added = every_type.add_node(every_type.get_node("N J1").get_type_name(), [1.0, 2.0])
    every_type.disconnect(pipe, 1)
    every_type.disconnect(pipe, 2)
    every_type.connect(pipe, 1, added)
    pipe.set_comment("unsaved comment")
    pipe.set_material_name("Copper")
    pipe.get_property("Wall thickness").set_scalar(0.03)
    every_type.get_property("Density").set_scalar(870.0)
    next(s for s in every_type.get_all_signal_lines() if s.get_key_as_string() == line_key).set_comment("unsaved")
    every_type.add_component("Pipe", [7.0, 8.0], "P10").get_property("Inner diameter").set_scalar(0.3)
    every_type.add_component("PID controller", [9.0, 8.0], "PID10").get_property("Gain").set_scalar(4.0)
    kept = ("P9", saved[1] + ["checked"], [5.0, 6.0], True, saved[4] + 1, saved[5] - 1, [added.get_name(), "J2"],
            "unsaved", [("P P10", pytest.approx(0.3)), ("PID PID10", 4.0)])
    every_type.reload_input()
    assert state(every_type) == kept + saved[9:]
    # The kept changes are the next save's to write.
    every_type.save_model_input()
    every_type.close()
    reopened = pyflumo.FlumoModel(every_type_path, installation)
    assert state(reopened) == kept + saved[9:]
    reopened.close()


def add_sensor(model, to):
    """A new sensor that measures at a new node of the model or, through a signal line, at its pipe P1."""
    sensor = model.add_component("Sensor", [0.0, -400.0], "Probe")
    if to == "node":
        model.connect(sensor, 1, model.add_node("Hydraulic node", [0.0, -450.0]))
    else:
        model.connect(model.get_component("P P1"), 2, sensor, 1)
    return sensor


@pytest.mark.parametrize("item, choice", [
    ("P P2", "Cross section"), ("P P2", "Wave speed mode"), ("SP SP1", "Wave speed mode"), ("TN T2", "Heat source"),
    ("sensor at a node", "Quantity"), ("sensor by a signal line", "Quantity")])
def test_a_reload_shows_a_choice_the_case_holds_no_value_for_as_an_opening_does(every_type, every_type_path,
                                                                               installation, item, choice):
    """A choice the case holds no value for (of the fixture's items, or of a sensor saved before a quantity
    was chosen) shows the text at its position all the same: set and read again, it shows what an opening of
    the case shows, and so does the case saved then."""
    if item.startswith("sensor"):
        owner = add_sensor(every_type, item.split()[-1])
        every_type.save_model_input()
    else:
        owner = every_type.get_node(item) if item.startswith("TN") else every_type.get_component(item)
    assert not owner.get_property(choice).get_spec_status()
    owner.get_property(choice).set_scalar(2.0)
    every_type.reload_input()

    def assert_opens_as_shown():
        opened = pyflumo.FlumoModel(every_type_path, installation)
        try:
            assert differences(snapshot(every_type), snapshot(opened)) == []
        finally:
            opened.close()
    assert_opens_as_shown()
    every_type.save_model_input()
    assert_opens_as_shown()


def test_template_files_fill_the_general_items(model, tmp_path):
    template = tmp_path / "values.ptf"
    template.write_text("Density\t1000\n")
    model.add_data_from_template_file(template_file=str(template))
    assert model.get_property("Density").get_scalar_float() == 1000.0
    with pytest.raises(ValueError) as error:
        model.add_data_from_template_file(str(tmp_path / "none.ptf"))
    assert str(error.value) == f"{tmp_path / 'none.ptf'} does not exit"


def test_items_dropped_with_their_case_stay_safe_to_call(every_type_path, installation, tmp_path):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        model = pyflumo.FlumoModel({every_type_path!r}, {installation!r})
        pipe = model.get_component("P P1")
        node = model.get_node("N J2")
        line = model.get_signal_line("Signal Head")
        length = pipe.get_property("Length")
        entries = iter(pipe)
        model.new_flumo_case({str(tmp_path / 'new.hxi')!r})
        gc.collect()
        pipe.set_comment("after the new case")
        length.set_scalar(5.0)
        print(pipe, pipe.get_comment(), len(node.get_connected_components()) > 0, line.get_input_component(),
              length.get_scalar_float(), next(entries)[1].get_description() != "", model.component_exists("P P1"))
        model.initialize({every_type_path!r}, False)
        print(pipe.get_connected_nodes() is not None, model.get_component("P P1") is not pipe)
        model.close()
        del model
        gc.collect()
        print(pipe.get_complete_name_spec())
        """)
    assert printed == ("<FlumoComponent 'P P1'> after the new case True <FlumoComponent 'PID PID1'> 5.0 True False\n"
                       "True True\n"
                       "P P1\n")


def test_add_component_overloads(model, every_type):
    pipe = model.add_component(type="Pipe", pos=[10.0, 20.0])
    assert isinstance(pipe, pyflumo.FlumoComponent) and pipe.is_pipe()
    assert pipe is model.get_component(pipe.get_complete_name_spec())
    named = model.add_component("Valve", [30.0, 20.0], name="Inlet")
    assert repr(named) == "<FlumoComponent 'V Inlet'>"
    copied = model.add_component(comp_org=every_type.get_component("P P1"), position=[0.0, 50.0])
    # The copy takes the source's name, made unique where the new case already uses it.
    assert copied.get_complete_name_spec().startswith("P P1") and copied is not every_type.get_component("P P1")
    assert copied.get_property("Wall thickness").get_scalar_float() == pytest.approx(0.01)
    assert copied.get_keywords() == ["main", "north side"]
    with pytest.raises(TypeError):
        model.add_component(None, [0.0, 0.0])
    with pytest.raises(ValueError) as error:
        model.add_component("Nope", [0.0, 0.0])
    assert str(error.value) == "Nope not know in Flumodef"
    node = model.add_node(type="Hydraulic node", position=[5.0, 5.0])
    assert isinstance(node, pyflumo.FlumoNode) and model.node_exists(node=node)
    assert sorted(map(repr, model.get_all_components())) == sorted(map(repr, [pipe, named, copied]))


def test_lists_of_all_items(every_type):
    components = every_type.get_all_components()
    names = every_type.get_all_components_str()
    assert [c.get_complete_name_spec() for c in components] == names
    assert components[0] is every_type.get_component(names[0])
    assert [n.get_complete_name_spec() for n in every_type.get_all_nodes()] == every_type.get_all_nodes_str()
    assert ([s.get_complete_name_spec() for s in every_type.get_all_signal_lines()]
            == every_type.get_all_signal_lines_str())
    assert all(p.is_pipe() for p in every_type.get_all_pipes()) and "P P1" in [
        p.get_complete_name_spec() for p in every_type.get_all_pipes()]
    keywords = every_type.get_all_keywords()
    assert keywords == sorted(set(keywords)) and {"main", "junction", "loop", "control loop"} <= set(keywords)


def test_deletions(every_type):
    pipe, node, line = (every_type.get_component("P P2"), every_type.get_node("N J6"),
                        every_type.get_signal_line("Signal Clock"))
    every_type.delete_component(component=pipe)
    every_type.delete_node(node=node)
    every_type.delete_sig_line(sig_line=line)
    assert not every_type.component_exists(comp=pipe) and not every_type.component_exists("P P2")
    assert not every_type.node_exists(node) and not every_type.sig_line_exists(line)
    assert every_type.is_modified()
    with pytest.raises(ValueError) as error:
        every_type.delete_node(node)
    assert str(error.value) == "N J6 does not exist in Flumo model"
    with pytest.raises(ValueError) as error:
        every_type.delete_node(pyflumo.FlumoNode())
    assert str(error.value).endswith(" does not exist in Flumo model")


def test_items_of_another_model_are_refused(every_type, every_type_path, installation, tmp_path):
    other = pyflumo.FlumoModel(every_type_path, installation)
    with pytest.raises(ValueError) as error:
        every_type.delete_node(other.get_node("N J1"))
    assert str(error.value) == "N J1 does not exist in Flumo model"
    assert every_type.node_exists("N J1") and other.node_exists("N J1")
    other.close()


def test_deleting_while_iterating_works_on_a_snapshot(every_type_path, installation):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        model = pyflumo.FlumoModel({every_type_path!r}, {installation!r})
        seen = []
        for key, component in model:
            model.delete_component(component)
            seen.append(key)
            gc.collect()
        physical = [c for c in model.get_all_components() if c.get_key_as_string().startswith("H")]
        print(len(seen) > 0, list(model), physical)
        """)
    assert printed == "True [] []\n"


def test_deleted_items_stay_safe_to_call(every_type_path, installation):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        model = pyflumo.FlumoModel({every_type_path!r}, {installation!r})
        pipe, node = model.get_component("P P1"), model.get_node("N J2")
        line = model.get_signal_line("Signal Head")
        length = pipe.get_property("Length")
        model.delete_component(pipe)
        model.delete_node(node)
        model.delete_sig_line(line)
        model.save_model_input()
        gc.collect()
        length.set_scalar(1.0)
        print(pipe, pipe.get_connected_nodes(), node.get_connected_components(), line.get_input_component(),
              length.get_scalar_float())
        """)
    assert printed == "<FlumoComponent 'P P1'> [] [] <FlumoComponent 'PID PID1'> 1.0\n"


def test_texts_that_are_not_utf8_raise_instead_of_crashing(every_type_path, installation):
    # A case written elsewhere may hold 8-bit texts: make node J6's stored name begin with the Latin-1
    # byte 0xE9, patching the stand-in container's chunk of "H_NODES"/"Name" directly.
    with sqlite3.connect(every_type_path) as db:
        (chunk,) = db.execute("select bytes from zunto_data where grp = 'H_NODES' and elm = 'Name'").fetchone()
        assert chunk.count(b"J6 ") == 1
        db.execute("update zunto_data set bytes = ? where grp = 'H_NODES' and elm = 'Name'",
                   (chunk.replace(b"J6 ", b"\xe96 "),))
    model = pyflumo.FlumoModel(every_type_path, installation)
    with pytest.raises(UnicodeDecodeError):
        model.get_all_nodes_str()
    (node,) = [n for n in model.get_all_nodes() if n.get_key_as_string() == "N0000016"]
    with pytest.raises(UnicodeDecodeError):
        repr(node)
    assert node.get_position() == [-100.0, 100.0]
    assert model.get_node("N J1").get_name() == "J1"
    model.close()


@pytest.mark.parametrize("call", [
    lambda m: m.add_component("Pipe", [0.0, 0.0], b"\xff\xfe"),
    lambda m: m.add_component(b"Pip\xe9", [0.0, 0.0]),
    lambda m: m.change_component_name(m.get_component("P P1"), bytearray(b"P\xe91")),
    lambda m: m.get_component("P P1").set_comment(b"caf\xe9"),
    lambda m: m.get_component("P P1").add_keyword(b"\x80"),
    lambda m: m.get_node("N J1").set_material_name(b"\xc3"),
    lambda m: m.get_component("P P1").get_property("Length").set_scalar(b"\xff"),
    lambda m: m.get_component("P P1").get_property("Profile").get_table().set_string_data([["ok", b"\xff"]]),
    lambda m: m.new_flumo_case(os.path.dirname(m.get_case_path()).encode() + b"/\xff.hxi"),
], ids=["name", "type", "new name", "comment", "keyword", "material", "value", "table", "case path"])
def test_bytes_that_are_not_utf8_are_refused_before_any_change(every_type, every_type_path, call):
    before = every_type.get_all_components_str(), os.path.getmtime(every_type_path)
    with pytest.raises(ValueError, match="^A text given as bytes must be UTF-8: 'utf-8' codec can't decode byte"):
        call(every_type)
    assert (every_type.get_all_components_str(), os.path.getmtime(every_type_path)) == before
    assert not every_type.is_modified()
    # Bytes that are UTF-8 are texts as a str is.
    assert every_type.add_component("Pipe", [0.0, 0.0], "P\u00e9".encode()).get_name() == "P\u00e9"


def test_texts_that_cannot_be_encoded_are_refused(model):
    with pytest.raises(TypeError):
        model.get_property("\udcff")


@pytest.fixture
def two_pipes(model):
    """Pipes A and B in the new case, joined at A's point 2 and B's point 1."""
    a, b = model.add_component("Pipe", [0.0, 0.0], "A"), model.add_component("Pipe", [100.0, 0.0], "B")
    return a, b, model.connect(a, 2, b, 1)


def test_connect_overloads(model, two_pipes):
    a, b, middle = two_pipes
    assert isinstance(middle, pyflumo.FlumoNode) and middle is model.get_node(middle.get_complete_name_spec())
    assert a.get_connected_node(2) is middle and b.get_connected_node(1) is middle
    supplier = model.add_component("Supplier", [-50.0, 0.0], "R")
    inlet = model.connect(comp1=a, con_point1=1, comp2=supplier, con_point2=1, name="In")
    assert repr(inlet) == "<FlumoNode 'N In'>"
    sensor = model.add_component("Sensor", [0.0, -50.0], "S")
    assert model.connect(comp1=sensor, con_point1=1, node=middle) is None
    line = model.connect(sensor, 1, model.add_component("PID controller", [0.0, -100.0], "C"), 1)
    assert isinstance(line, pyflumo.FlumoSignalLine) and line.get_output_component() is sensor
    with pytest.raises(ValueError) as error:
        model.connect(a, 1, pyflumo.FlumoNode())
    assert str(error.value) == "Node empty empty is not found in this flumo model"


def test_disconnect_overloads(model, two_pipes):
    a, b, middle = two_pipes
    model.disconnect(component=b, connection_point=1)
    assert b.get_connected_nodes() == [] and middle.get_connected_components() == [a]
    sensor = model.add_component("Sensor", [0.0, -50.0], "S")
    model.connect(sensor, 1, middle)
    controller = model.add_component("PID controller", [0.0, -100.0], "C")
    model.connect(sensor, 1, controller, 1)
    model.disconnect(controller, 1, input=True)
    assert model.get_all_signal_lines() == []


def test_renaming_through_the_items_of_a_node(model, two_pipes):
    a, b, middle = two_pipes
    model.change_component_name(comp=middle.get_connected_components()[0], new_name="First")
    assert repr(a) == "<FlumoComponent 'P First'>" and model.get_component("P First") is a
    model.change_node_name(node=middle, new_name="Mid")
    assert model.get_node("N Mid") is middle


@pytest.mark.parametrize("name, shown", [("Mid ", "Mid "), (" Mid", " Mid"), ("Mid\0", "Mid\\0")])
def test_a_name_with_a_blank_or_nul_at_either_end_is_refused(model, two_pipes, name, shown):
    a, b, middle = two_pipes
    before = middle.get_name()
    with pytest.raises(ValueError) as error:
        model.change_node_name(middle, name)
    assert str(error.value) == f'A name may not begin or end with a blank or a NUL character: "{shown}"'
    assert middle.get_name() == before


def test_a_refusal_shows_the_nuls_of_the_text_it_names(model, two_pipes):
    # Python takes an exception's text up to its first NUL: each is shown as \0, so that the text stays whole.
    a, b, middle = two_pipes
    a.add_keyword("a\0")
    a.add_keyword("k" * 47)
    with pytest.raises(ValueError) as error:
        model.save_model_input()
    assert str(error.value) == ('Keywords of P A ""a\\0" "' + "k" * 47 +
                                '"" is longer than the 50 characters the case file holds')
    with pytest.raises(ValueError) as error:
        a.add_keyword('x"\0')
    assert str(error.value) == 'P A cannot take a keyword that holds a double quote: x"\\0'


# Refusals that name a text the call was given, or the name of an item, which holds a NUL: the call, what it
# raises and the whole text, each NUL as \0.
NUL_REFUSALS = {
    "get_component": (lambda m, a: m.get_component("P \0TAIL"), ValueError,
                      "P \\0TAILdoes not exist in FlumoModel object"),
    "get_node": (lambda m, a: m.get_node("N \0TAIL"), ValueError, "N \\0TAILdoes not exist in FlumoModel object"),
    "get_signal_line": (lambda m, a: m.get_signal_line("S \0TAIL"), ValueError, "S \\0TAIL not found"),
    "item get_property": (lambda m, a: a.get_property("Len\0TAIL"), ValueError,
                          "Property doesn't exist: Len\\0TAIL"),
    "model get_property": (lambda m, a: m.get_property("Den\0TAIL"), ValueError,
                           "Den\\0TAIL does not exist in FlumoModel object"),
    "add_component type": (lambda m, a: m.add_component("Pi\0TAIL", [0.0, 0.0], "n"), ValueError,
                           "Pi\\0TAIL not know in Flumodef"),
    "add_node type": (lambda m, a: m.add_node("Hyd\0TAIL", [0.0, 0.0]), ValueError, "Hyd\\0TAIL not know in Flumodef"),
    "name too long": (lambda m, a: m.add_component("Pipe", [0.0, 0.0], "a\0" + "x" * 130), ValueError,
                      "String is longer than 128 characters: a\\0" + "x" * 130),
    "name taken": (lambda m, a: (m.change_component_name(m.get_component("P B"), "A\0TAIL"),
                                 m.change_component_name(a, "A\0TAIL")),
                   ValueError, "Component with name A\\0TAIL already exists in model"),
    "change_comp_type type": (lambda m, a: m.change_comp_type(name="P A", type="Val\0TAIL"), ValueError,
                              "Val\\0TAIL not know in Flumodef"),
    "comment too long": (lambda m, a: a.set_comment("a\0" + "x" * 60), ValueError,
                         "Comment is longer than 50 characters: a\\0" + "x" * 60),
    "get_current_dim": (lambda m, a: m.get_current_dim("Len\0TAIL"), ValueError, "Len\\0TAIL does not exist"),
    "choice text": (lambda m, a: a.get_property("Geometry input").set_scalar("l-h\0TAIL"), RuntimeError,
                    "Value l-h\\0TAILnot in dropdown list"),
    "table column": (lambda m, a: a.get_property("Profile").get_table().set_float_column("X-dis\0TAIL", [0.0]),
                     ValueError, "X-dis\\0TAIL not in table"),
    "route keyword": (lambda m, a: m.get_route("k\0TAIL"), ValueError, "No components with keyword k\\0TAIL"),
    "remove_keyword": (lambda m, a: a.remove_keyword("k\0TAIL"), ValueError, "P A has no keyword k\\0TAIL"),
    "name of an item": (lambda m, a: m.add_component("Valve", [0.0, 0.0], "V\0TAIL").set_material_name("m"),
                        RuntimeError, "V V\\0TAIL is not a pipe"),
}


@pytest.mark.parametrize("refusal", NUL_REFUSALS)
def test_every_refusal_shows_the_text_it_names_whole(model, two_pipes, refusal):
    call, error, message = NUL_REFUSALS[refusal]
    with pytest.raises(error) as raised:
        call(model, two_pipes[0])
    assert str(raised.value) == message


def test_retyping_puts_a_new_item_in_the_old_ones_place(model, two_pipes):
    a, b, middle = two_pipes
    model.change_comp_type(name="P A", type="Valve")
    valve = model.get_component("V A")
    assert valve is not a and valve.get_connected_node(2) is middle and valve in middle.get_connected_components()
    assert not model.component_exists(comp=a) and a.get_complete_name_spec() == "P A"
    model.change_node_type(name=middle.get_complete_name_spec(), type="Hydraulic node")
    with pytest.raises(ValueError) as error:
        model.change_node_type("N N3", "Nope")
    assert str(error.value) == "Nope not know in Flumodef"


def test_copy_all_from_model(model, two_pipes, every_type):
    every_type.copy_all_from_model(model)
    assert {"P A", "P B"} <= set(every_type.get_all_components_str())
    every_type.copy_all_from_model(model=model, offset_x_=10.0, offset_y=5.0)
    assert {"P A_0", "P B_0"} <= set(every_type.get_all_components_str())
    model.copy_all_from_model(model)
    assert sorted(model.get_all_components_str()) == ["P A", "P A_0", "P B", "P B_0"]


@pytest.mark.parametrize("call, message", [
    (lambda m, o: m.connect(m.get_component("P B"), 2, o.get_node("N N3")),
     "Node N N3 is not found in this flumo model"),
    (lambda m, o: m.change_component_name(o.get_component("P B"), "zz"), "P B does not exist in model"),
    (lambda m, o: m.delete_component(o.get_component("P B")), "P B does not exist in Flumo model"),
    (lambda m, o: m.disconnect(o.get_component("P B"), 1), "Component P B is not found in this flumo model"),
])
def test_editing_refuses_items_of_another_model(model, two_pipes, tmp_path, installation, call, message):
    other = pyflumo.create_new_flumo_case(str(tmp_path / "other.hxi"), installation)
    other.copy_all_from_model(model)
    with pytest.raises(ValueError) as error:
        call(model, other)
    assert str(error.value) == message
    other.close()


def test_retyped_and_renamed_items_stay_safe_to_call(installation, tmp_path):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        model = pyflumo.create_new_flumo_case({str(tmp_path / 'case.hxi')!r}, {installation!r})
        a, b = model.add_component("Pipe", [0.0, 0.0], "A"), model.add_component("Pipe", [100.0, 0.0], "B")
        middle = model.connect(a, 2, b, 1)
        length = a.get_property("Length")
        model.change_comp_type("P A", "Valve")
        model.change_node_type(middle.get_complete_name_spec(), "Hydraulic node")
        model.save_model_input()
        gc.collect()
        length.set_scalar(3.0)
        print(a, a.get_connected_nodes(), middle.get_connected_components(), length.get_scalar_float())
        """)
    assert printed == "<FlumoComponent 'P A'> [] [] 3.0\n"


def test_every_method_is_registered_in_order():
    assert registered(pyflumo.FlumoModel) == [
        "__init__", "__iter__", "initialize", "close", "save_model_input", "reload_input", "read_component_output",
        "read_prop_output", "read_node_output", "reload_output", "set_modified", "is_modified", "get_component",
        "get_signal_line", "get_property", "get_node", "get_components_name_with_keyword",
        "get_components_with_keyword", "get_nodes_with_keyword", "get_signal_lines_with_keyword",
        "get_node_names_with_keyword", "get_signal_line_names_with_keyword", "get_num_time_steps",
        "switch_to_transient_mode", "get_all_keywords", "get_route", "get_all_pipes", "get_all_components",
        "get_all_components_str", "get_all_nodes", "get_all_nodes_str", "get_all_signal_lines",
        "get_all_signal_lines_str", "new_flumo_case", "add_component", "add_node", "delete_component",
        "delete_node", "delete_sig_line", "connect", "merge_nodes", "disconnect", "get_flumobin", "get_case_path",
        "re_calculate_hcs", "run_steady", "run_unsteady", "finalize_unsteady", "is_simulation_running",
        "stop_simulation", "get_simulation_progress", "run_parameter_script", "get_time_steps",
        "copy_all_from_model", "load_steady_messages", "load_unsteady_messages", "add_data_from_template_file",
        "upgrade_model", "get_current_dim", "validate_model_input", "validate_connectivity", "split_pipe",
        "merge_pipes", "get_number_of_species", "get_possible_ctrl_comp_type", "get_possible_node_type",
        "get_possible_phys_comp_type", "change_component_name", "change_node_name", "change_comp_type",
        "change_node_type", "component_exists", "node_exists", "sig_line_exists", "switch_to_unit_SI", "__repr__",
    ]


# Splitting and merging


def full_pipe(model, name, length):
    """A pipe with every input it shows given."""
    pipe = model.add_component("Pipe", [0.0, 0.0], name)
    for prop, value in [("Length", length), ("Inner diameter", 0.5), ("Wall thickness", 0.01),
                        ("Wave speed mode", "Specified"), ("Specified wave speed", 1000.0)]:
        pipe.get_property(prop).set_scalar(value)
    return pipe


@pytest.fixture
def line_of_pipes(model):
    """Pipes Up, First (30 m), Second (50 m) and Down joined end to end; returns First and Second."""
    up, first, second, down = (full_pipe(model, name, length)
                               for name, length in [("Up", 1.0), ("First", 30.0), ("Second", 50.0), ("Down", 1.0)])
    for a, b in [(up, first), (first, second), (second, down)]:
        model.connect(a, 2, b, 1).get_property("Elevation").set_scalar(0.0)
    return first, second


def test_split_pipe_hands_back_a_copy_of_the_new_node(model, line_of_pipes):
    first, _ = line_of_pipes
    copy = model.split_pipe(pipe=first, loc=12.0)
    inside = model.get_node(copy.get_complete_name_spec())
    assert isinstance(copy, pyflumo.FlumoNode) and copy is not inside
    assert first.get_connected_node(2) is inside and first.get_property("Length").get_scalar_float() == 12.0
    copy.set_comment("only the copy")
    assert inside.get_comment() == ""
    # The copy is not the model's own node.
    with pytest.raises(ValueError) as error:
        model.merge_nodes(inside, copy)
    assert str(error.value) == f"{copy.get_complete_name_spec()} does not exist in Flumo model"
    with pytest.raises(ValueError) as error:
        model.split_pipe(first, 100.0)
    assert str(error.value) == "Pipe length smaller than given location cannot split pipes"


def test_a_split_nodes_copy_keeps_the_model_alive(installation, tmp_path):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        model = pyflumo.create_new_flumo_case({str(tmp_path / 'case.hxi')!r}, {installation!r})
        a, b, c = (model.add_component("Pipe", [0.0, 0.0], name) for name in "ABC")
        model.connect(a, 2, b, 1)
        model.connect(b, 2, c, 1)
        b.get_property("Length").set_scalar(10.0)
        del a, b, c
        copy = model.split_pipe(model.get_component("P B"), 4.0)
        del model
        gc.collect()
        print(copy, sorted(c.get_complete_name_spec() for c in copy.get_connected_components()))
        """)
    assert printed.startswith("<FlumoNode 'N ") and printed.endswith(" ['P B', 'P B_0']\n")


def test_split_pipe_with_arguments_of_the_wrong_type_raises_type_error(installation, tmp_path):
    printed = assert_child_ok(f"""
        import pyflumo
        model = pyflumo.create_new_flumo_case({str(tmp_path / 'case.hxi')!r}, {installation!r})
        pipe = model.add_component("Pipe", [0.0, 0.0])
        for args in [(pyflumo.FlumoNode(), 1.0), (pipe, "1"), (1, 1.0), (None, 1.0)]:
            try:
                model.split_pipe(*args)
            except TypeError as error:
                print(str(error).splitlines()[0])
        """)
    assert printed.splitlines() == ["split_pipe(): incompatible function arguments. The following argument types are "
                                    "supported:"] * 4
    signature = pyflumo.FlumoModel.split_pipe.__doc__.splitlines()[0]
    assert signature.startswith("split_pipe(self: pyflumo.FlumoModel, pipe: pyflumo.FlumoComponent, loc: ")
    assert signature.endswith(") -> pyflumo.FlumoNode")


def test_merge_pipes_with_the_default_option_keeps_the_travel_time(model, line_of_pipes):
    first, second = line_of_pipes
    assert model.merge_pipes(pipe1=first, pipe2=second) is None
    assert first.get_property("Length").get_scalar_float() == 80.0
    assert first.get_property("Specified wave speed").get_scalar_float() == pytest.approx(1000.0)
    assert not model.component_exists(comp=second) and second.get_complete_name_spec() == "P Second"
    assert sorted(c.get_complete_name_spec() for c in first.get_connected_node(2).get_connected_components()) == [
        "P Down", "P First"]


def test_merge_pipes_refuses_an_option_it_does_not_know(model, line_of_pipes):
    with pytest.raises(ValueError) as error:
        model.merge_pipes(*line_of_pipes, 2)
    assert str(error.value) == "2 is not a valid option"


def test_merge_nodes_moves_the_connections_to_the_first(model):
    a, b = full_pipe(model, "A", 1.0), full_pipe(model, "B", 1.0)
    kept, gone = model.add_node("Hydraulic node", [0.0, 0.0]), model.add_node("Hydraulic node", [9.0, 0.0])
    model.connect(a, 2, kept)
    model.connect(b, 1, gone)
    assert model.merge_nodes(node1=kept, node2=gone) is None
    assert b.get_connected_node(1) is kept and not model.node_exists(gone)
    assert gone.get_connected_components() == []
    with pytest.raises(ValueError) as error:
        model.merge_nodes(kept, kept)
    assert str(error.value) == f"Cannot merge {kept.get_complete_name_spec()} with itself"


def test_merged_items_stay_safe_to_call(installation, tmp_path):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        model = pyflumo.create_new_flumo_case({str(tmp_path / 'case.hxi')!r}, {installation!r})
        pipes = [model.add_component("Pipe", [0.0, 0.0], name) for name in ("Up", "First", "Second", "Down")]
        for pipe in pipes:
            for prop, value in [("Length", 10.0), ("Inner diameter", 0.5), ("Wall thickness", 0.01),
                                ("Wave speed mode", "Specified"), ("Specified wave speed", 1000.0)]:
                pipe.get_property(prop).set_scalar(value)
        for a, b in zip(pipes, pipes[1:]):
            model.connect(a, 2, b, 1).get_property("Elevation").set_scalar(0.0)
        second, shared = pipes[2], pipes[1].get_connected_node(2)
        length = second.get_property("Length")
        model.merge_pipes(pipes[1], second, 0)
        spare = model.add_node("Hydraulic node", [5.0, 5.0])
        model.connect(model.add_component("Pipe", [0.0, 9.0], "Tail"), 1, spare)
        kept = pipes[1].get_connected_node(2)
        model.merge_nodes(kept, spare)
        model.save_model_input()
        gc.collect()
        length.set_scalar(2.0)
        print(second, second.get_connected_nodes(), shared.get_connected_components(), length.get_scalar_float(),
              spare.get_connected_components(), model.component_exists("P Second"))
        """)
    assert printed == "<FlumoComponent 'P Second'> [] [] 2.0 [] False\n"


# Simulation runs and results


@pytest.fixture
def pipeline_path(tmp_path):
    """A copy of the sample pipeline (supplier, 1000 m pipe of 20 elements, supplier; runs to 1 s in steps
    of 0.05 s) in the test's own folder."""
    return copy_fixture_case("pipeline", tmp_path / "pipeline.hxi")


@pytest.fixture
def pipeline(pipeline_path, installation):
    """The sample pipeline, opened; closed after the test."""
    m = pyflumo.FlumoModel(pipeline_path, installation)
    yield m
    m.close()


def test_steady_and_transient_runs_load_results_and_messages(pipeline):
    upstream, pipe = pipeline.get_component("S upstream"), pipeline.get_component("P main")
    head = upstream.get_property("Head 1")
    assert pipeline.run_steady() is None
    assert pipeline.get_time_steps() == [0.0]
    assert head.get_series() == [100.0] and pipe.get_property("Head 2").get_series() == [99.0]
    assert upstream.get_messages() == ["Steady state found with head 100"]
    # Without an argument the transient run is waited for.
    assert pipeline.run_unsteady() is None
    assert len(pipeline.get_time_steps()) == pipeline.get_num_time_steps() == 21
    assert head.get_series()[5] == pytest.approx(101.0)
    assert upstream.get_messages() == ["Steady state found with head 100", "Transient run from 0 to 1"]
    assert (head.get_extr_max(), head.get_extr_tmax()) == (pytest.approx(101.0), pytest.approx(0.25))
    # Reading the output again, item by item, gives the same.
    series = head.get_series()
    pipeline.read_component_output(component=upstream)
    pipeline.read_prop_output(property=pipe.get_property("Head 1"))
    pipeline.read_node_output(node=pipeline.get_node("N inlet"))
    pipeline.load_steady_messages()
    pipeline.load_unsteady_messages()
    assert head.get_series() == series and upstream.get_messages()[-1] == "Transient run from 0 to 1"
    pipeline.run_parameter_script()


def test_the_count_of_output_times_is_described_as_computed_from_the_settings(pipeline):
    doc = " ".join(pyflumo.FlumoModel.get_num_time_steps.__doc__.split())
    assert "floor((Simulation time - Start time) / Time step / Output increment) + 1" in doc
    assert "Each operation is rounded to 32-bit floating point, in which the values are stored" in doc
    assert "It does not read the output file" in doc
    # Nothing has run, so the output file holds no output time; the settings still give a count. The stored
    # time step lies a little above 0.05: the formula in 64-bit floats gives one output time fewer.
    end, start, step, increment = (pipeline.get_property(name).get_scalar_float()
                                   for name in ("Simulation time", "Start time", "Time step", "Output increment"))
    assert (end, start, step, increment) == (1.0, 0.0, pytest.approx(0.05), 1.0)
    assert math.floor((end - start) / step / increment) + 1 == 20

    def f32(value):
        return struct.unpack("f", struct.pack("f", value))[0]

    assert math.floor(f32(f32(f32(end - start) / step) / increment)) + 1 == 21
    assert pipeline.get_num_time_steps() == 21
    pipeline.get_property("Output increment").set_scalar(2.0)
    assert pipeline.get_num_time_steps() == 11


def test_readers_and_setters_do_what_their_docstrings_say(pipeline):
    pipeline.run_steady()
    upstream, pipe = pipeline.get_component("S upstream"), pipeline.get_component("P main")
    length, head, wave_speed = (pipe.get_property(name) for name in ("Length", "Head", "Wave speed"))
    # Only texts and choices answer get_scalar_str; a number given a value raises all the same.
    with pytest.raises(RuntimeError) as error:
        length.get_scalar_str()
    assert str(error.value) == "Length has no input yet"
    # A number property leaves a text aside.
    length.set_scalar("12")
    assert length.get_scalar_float() == 1000.0
    # A quantity along a pipe is read at its grid points; get_extr_min() reads connection point 1's.
    with pytest.raises(RuntimeError) as error:
        head.get_series()
    assert str(error.value) == "Data is not loaded yet, please load data first"
    assert len(head.get_series_pipe()) == 21 and head.get_extr_min() == head.get_extr_min(0) == 100.0
    # A calculated specification holds no scalar of its own, yet reads as a float.
    assert not wave_speed.has_scalar() and wave_speed.get_scalar_float() > 0
    # Switching an item off marks its outputs disused, not its inputs.
    upstream.set_disused(True)
    assert (upstream.get_property("Head 1").is_disused(), upstream.get_property("Head").is_disused()) == (True, False)
    # Widths of stored texts count the bytes of UTF-8.
    with pytest.raises(ValueError) as error:
        pipe.set_comment("é" * 26)
    assert str(error.value) == "Comment is longer than 50 characters: " + "é" * 26


@pytest.mark.parametrize("prepare, call, message", [
    (lambda m: m.delete_node(m.get_node("N outlet")), lambda m: m.run_steady(),
     "Model is not fully connected, cannot run steady-state simulation"),
    (lambda m: m.delete_node(m.get_node("N outlet")), lambda m: m.run_unsteady(),
     "Model is not fully connected, cannot run transient simulation"),
    (lambda m: m.get_property("Transient mode").set_scalar(0.0), lambda m: m.run_unsteady(False),
     "Model is not set to transient mode"),
    (lambda m: m.get_property("Time step").set_scalar(0.0), lambda m: m.get_num_time_steps(),
     "Time step must be greater than 0 to count the output times, not 0"),
    (lambda m: None, lambda m: m.stop_simulation(), "Simulation is not running"),
])
def test_run_refusals(pipeline, prepare, call, message):
    prepare(pipeline)
    with pytest.raises(RuntimeError) as error:
        call(pipeline)
    assert str(error.value) == message


def longest_made(candidates):
    """The first of the paths of the longest file name, which a refusal names."""
    return max(candidates, key=lambda made: len(os.path.basename(made).encode()))


# Each operation that makes a file beside the case under a longer name than the case file's refuses a case
# name that leaves less room than that below the longest name the folder takes: the longest file it makes,
# from the case path and this process's id, and the start of its refusal.
NAME_LIMITS = {
    "make": (lambda path, pid: longest_made([f"{path}.new-{pid}", f"{path}-journal"]),
             "A new case cannot be made: it makes the file"),
    "save": (lambda path, pid: f"{path}-journal",
             "The case file cannot be written: the write makes its journal"),
    "run": (lambda path, pid: f"{path[:-3]}hxo.new-journal",
            "Simulation cannot run: the simulator makes the file"),
    "upgrade": (lambda path, pid: longest_made([f"{path}.upgrade-{pid}.hxi.new-{pid}",
                                                f"{path}.upgrade-{pid}.hxi.copy.hxi"]),
                "The case cannot be upgraded: the upgrade makes the file"),
}


def folder_files(folder):
    """Every file of the folder by its name, with its bytes."""
    files = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


@pytest.mark.parametrize("operation", NAME_LIMITS)
@pytest.mark.parametrize("beyond", [0, 1], ids=["at the limit", "a byte beyond"])
def test_a_case_name_too_long_for_the_files_an_operation_makes_is_refused_before_anything_changes(
        tmp_path, installation, operation, beyond):
    made_of, start = NAME_LIMITS[operation]
    limit = os.pathconf(tmp_path, "PC_NAME_MAX")
    sample = str(tmp_path / "c.hxi")
    room = len(os.path.basename(made_of(sample, os.getpid()))) - len("c.hxi")
    path = str(tmp_path / ("c" * (limit - room + beyond - 4) + ".hxi"))
    made = made_of(path, os.getpid())
    assert len(os.path.basename(made).encode()) == limit + beyond
    # The upgrade takes an old case; the others a pipeline, and the save one with its output.
    copy_fixture_case("old_case" if operation == "upgrade" else "pipeline", path)
    if operation == "save":
        short = copy_fixture_case("pipeline", tmp_path / "p.hxi")
        with contextlib.closing(pyflumo.FlumoModel(short, installation)) as runner:
            runner.run_steady()
        os.replace(short, path)
        os.replace(str(tmp_path / "p.hxo"), path[:-3] + "hxo")
    model = pyflumo.FlumoModel(path, installation)
    if operation == "save":
        model.get_component("P main").get_property("Length").set_scalar(1500.0)
    held = snapshot(model)
    calls = {"make": lambda: model.new_flumo_case(path), "save": model.save_model_input, "run": model.run_steady,
             "upgrade": model.upgrade_model}
    before = folder_files(tmp_path)
    if beyond:
        with pytest.raises(RuntimeError) as error:
            calls[operation]()
        assert str(error.value) == (f"{start} {made}, whose name of {limit + 1} bytes is longer than the {limit} bytes"
                                    " that a file name in its folder may have; give the case a shorter name")
        # Nothing on disk changed, the output of the save among it, and the model holds what it held.
        assert folder_files(tmp_path) == before
        assert not differences(held, snapshot(model))
        model.close()
        return
    calls[operation]()
    shown = snapshot(model)
    model.close()
    # What the operation left is what a reopening shows, and the case goes on saving.
    reopened = pyflumo.FlumoModel(path, installation)
    assert not differences(shown, snapshot(reopened))
    assert {"make": 0, "save": 3, "run": 3, "upgrade": 9}[operation] == len(reopened.get_all_components())
    if operation == "run":
        reopened.reload_output()
        assert reopened.get_time_steps() == [0.0]
    if operation == "upgrade":
        assert reopened.get_component("V VO1").get_type_name() == "Valve"
        old_copy = os.path.basename(path)[:-4] + "_old_version.hxi"
        assert folder_files(tmp_path)[old_copy] == before[os.path.basename(path)]
    reopened.save_model_input()
    reopened.close()


def test_simulator_failures_reach_the_script(pipeline, monkeypatch):
    monkeypatch.setenv("FLUMO_STANDIN_STEADY_EXIT", "5")
    with pytest.raises(RuntimeError) as error:
        pipeline.run_steady()
    assert str(error.value) == "Process exit code: 5\n"
    monkeypatch.delenv("FLUMO_STANDIN_STEADY_EXIT")
    monkeypatch.setenv("FLUMO_STANDIN_STEADY_MESSAGE", "T")
    with pytest.raises(RuntimeError) as error:
        pipeline.run_steady()
    assert str(error.value) == "Steady has encountered a terminating error"
    assert pipeline.get_component("S upstream").get_messages()[-1] == "Message of class T forced by a test hook"


def test_background_run_with_progress_stop_and_refusals(pipeline, monkeypatch):
    monkeypatch.setenv("FLUMO_STANDIN_UNSTEADY_PACE_MS", "20")
    pipeline.get_property("Simulation time").set_scalar(100.0)
    assert pipeline.get_simulation_progress() == (0, 0.0)
    assert pipeline.run_unsteady(run_async=True) is None
    assert pipeline.is_simulation_running()
    while pipeline.get_simulation_progress()[1] == 0.0:
        time.sleep(0.01)
    status, fraction = pipeline.get_simulation_progress()
    assert status == -1 and 0.0 < fraction < 0.5
    for call, message in [(pipeline.run_steady, "Simulation is running; cannot run steady-state simulation."),
                          (lambda: pipeline.run_unsteady(True), "Transient simulation is already running"),
                          (pipeline.save_model_input, "Simulation is running; cannot save model input."),
                          (pipeline.reload_output, "Simulation is still running cannot load data")]:
        with pytest.raises(RuntimeError) as error:
            call()
        assert str(error.value) == message
    assert pipeline.stop_simulation() is None
    assert not pipeline.is_simulation_running()
    written = len(pipeline.get_time_steps())
    assert 2 <= written < 2001
    assert len(pipeline.get_component("S upstream").get_property("Head 1").get_series()) == written


def test_finished_background_run_is_finalized(pipeline):
    pipeline.run_unsteady(True)
    while pipeline.is_simulation_running():
        time.sleep(0.02)
    assert pipeline.get_simulation_progress() == (0, 1.0)
    assert pipeline.finalize_unsteady() is None
    assert len(pipeline.get_time_steps()) == 21


def test_a_failed_background_run_at_garbage_collection_leaves_the_interpreter_running(pipeline_path, installation):
    child = run_child(f"""
        import gc, time, pyflumo
        model = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
        model.run_steady()
        model.run_unsteady(True)
        while model.is_simulation_running():
            time.sleep(0.02)
        del model
        gc.collect()
        print("still running")
        """, FLUMO_STANDIN_UNSTEADY_EXIT="3")
    assert (child.returncode, child.stdout) == (0, "still running\n"), child.stderr
    assert "Unsteady has encountered a terminating error" in child.stderr


def test_a_script_waiting_for_a_simulator_can_be_interrupted(pipeline_path, installation):
    code = textwrap.dedent(f"""
        import sys, time, pyflumo
        model = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
        model.get_property("Simulation time").set_scalar(1000.0)
        print("waiting", flush=True)
        try:
            model.run_unsteady()
        except KeyboardInterrupt:
            # The simulator is killed; a loaded machine may take a while to end it.
            deadline = time.monotonic() + 60
            while model.is_simulation_running() and time.monotonic() < deadline:
                time.sleep(0.05)
            print("interrupted", model.is_simulation_running())
        model.close()
        """)
    env = dict(os.environ, FLUMO_STANDIN_UNSTEADY_PACE_MS="50")
    child = subprocess.Popen([sys.executable, "-c", code], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    assert child.stdout.readline() == "waiting\n"
    time.sleep(1.0)
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=60)
    assert (child.returncode, out) == (0, "interrupted False\n"), err


@pytest.mark.parametrize("action, then", [
    ("model.stop_simulation()", "model.run_steady(); model.close(); model.close()"),
    ("model.close()", "model.close()"),
    ("del model; gc.collect()", ""),
])
def test_waits_for_a_simulator_that_ignores_the_stop_end_at_an_interrupt(pipeline_path, installation, action, then):
    # The stop request goes unheeded for the whole grace period of 30 s; an interrupt after one second ends
    # the wait, and the simulator, well before. The alarm stands in for Ctrl-C: a script's own thread could
    # not run while the module holds the interpreter lock.
    printed = assert_child_ok(f"""
        import gc, os, signal, time, pyflumo
        model = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
        model.get_property("Simulation time").set_scalar(1000.0)
        model.run_unsteady(True)
        def interrupt(signum, frame):
            raise KeyboardInterrupt
        signal.signal(signal.SIGALRM, interrupt)
        signal.setitimer(signal.ITIMER_REAL, 1.0)
        started = time.monotonic()
        try:
            {action}
        except KeyboardInterrupt:
            print("interrupted")
        took = time.monotonic() - started
        # The simulator is killed: it ends (it may wait to be collected), though a loaded machine may take a
        # while over it.
        deadline = time.monotonic() + 60
        try:
            while os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None:
                if time.monotonic() > deadline:
                    print("a child is left")
                    break
                time.sleep(0.05)
        except ChildProcessError:
            pass
        {then}
        print("within the grace:", took < 15)
        """, FLUMO_STANDIN_UNSTEADY_PACE_MS="20", FLUMO_STANDIN_UNSTEADY_IGNORE_STOP="1")
    expected = "within the grace: True\n"
    assert printed == (expected if action.startswith("del") else "interrupted\n" + expected)


def test_an_interrupt_at_the_end_of_the_interpreter_ends_the_simulators_then_the_process_by_sigint(
        pipeline_path, installation, tmp_path):
    # The script ends while the background runs of two models go on, and the end of the interpreter stops
    # the runs, whose simulators do not heed the stop for the whole grace period of 30 s. Ctrl-C there ended
    # the interpreter at once, printing nothing, and left the simulators running on their own, writing the
    # cases' output and holding the cases against other runs. The second simulator is ended with the first,
    # not after a grace period of its own. The script's own exit function, which runs just before the
    # module's, tells the test the simulators' process ids. The interrupt then ends the process by SIGINT,
    # as an interrupted script ends, where it used to exit with the script's status as if nothing had
    # happened; the exit function registered before the import, which runs after the module's, still runs
    # before the process ends.
    cases = [pipeline_path, copy_fixture_case("pipeline", tmp_path / "second.hxi")]
    code = textwrap.dedent(f"""
        import atexit, os
        atexit.register(print, "the later exit function", flush=True)
        import pyflumo
        models = [pyflumo.FlumoModel(case, {installation!r}) for case in {cases!r}]
        for model in models:
            model.get_property("Simulation time").set_scalar(1000.0)
            model.run_unsteady(True)
        def ending():
            with open(f"/proc/{{os.getpid()}}/task/{{os.getpid()}}/children") as children:
                print(children.read().strip(), flush=True)
        atexit.register(ending)
        """)
    env = dict(os.environ, FLUMO_STANDIN_UNSTEADY_PACE_MS="20", FLUMO_STANDIN_UNSTEADY_IGNORE_STOP="1")
    # What the child prints to stderr goes to a file: a simulator left running would hold a pipe open.
    errors = tmp_path / "stderr.txt"
    with open(errors, "w") as stderr:
        child = subprocess.Popen([sys.executable, "-c", code], env=env, stdout=subprocess.PIPE, stderr=stderr,
                                 text=True)
    simulators = []
    try:
        simulators = [int(pid) for pid in child.stdout.readline().split()]
        assert len(simulators) == 2
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        # Well within the grace period of 30 s that a stop of the second run on its own would wait.
        child.wait(timeout=20)
        assert "KeyboardInterrupt" in errors.read_text()
        assert child.returncode == -signal.SIGINT, errors.read_text()
        # The simulators are ended at the interrupt, though a loaded machine may take a while over it; one
        # left running would go on for many seconds more.
        deadline = time.monotonic() + 20
        while any(map(simulator_alive, simulators)) and time.monotonic() < deadline:
            time.sleep(0.05)
        assert not any(map(simulator_alive, simulators))
        assert child.stdout.read() == "the later exit function\n"
    finally:
        child.stdout.close()
        if child.poll() is None:
            child.kill()
            child.wait()
        for pid in filter(simulator_alive, simulators):
            os.kill(pid, signal.SIGKILL)
    # Nothing holds the cases any longer: other models run them.
    for case in cases:
        model = pyflumo.FlumoModel(case, installation)
        model.run_steady()
        model.close()


def simulator_alive(pid):
    """Whether the process is there and not ended (an ended one may wait to be collected)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except FileNotFoundError:
        return False


@pytest.mark.skipif(sys.version_info < (3, 12), reason="the module cannot be imported into a sub-interpreter "
                    "before Python 3.12: pybind11 keeps one state for every interpreter of the process there, "
                    "and the import hangs")
def test_the_end_of_a_sub_interpreter_closes_only_the_models_it_made(pipeline_path, installation, tmp_path):
    # The main interpreter's background run and the sub-interpreter's go on when the sub-interpreter ends.
    # Its end closed the main interpreter's model too, through an object of its own for it, and stopped the
    # run under the main interpreter's feet. It ends its own run as before: nothing holds its case after.
    # The module is refused by an isolated sub-interpreter, so this one shares the main one's lock and
    # memory, as Py_NewInterpreter's do.
    second = copy_fixture_case("pipeline", tmp_path / "second.hxi")
    printed = assert_child_ok(f"""
        import pyflumo
        try:
            import _interpreters
            interpreter = _interpreters.create("legacy")
        except ImportError:
            import _xxsubinterpreters as _interpreters
            interpreter = _interpreters.create(isolated=False)
        model = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
        model.get_property("Simulation time").set_scalar(1000.0)
        model.run_unsteady(True)
        # What failed in the sub-interpreter is handed back (3.13) or raised (3.12).
        failed = _interpreters.run_string(interpreter, '''
        import pyflumo
        own = pyflumo.FlumoModel({second!r}, {installation!r})
        own.get_property("Simulation time").set_scalar(1000.0)
        own.run_unsteady(True)
        ''')
        assert failed is None, failed.formatted
        _interpreters.destroy(interpreter)
        print("still running:", model.is_simulation_running())
        model.stop_simulation()
        model.close()
        again = pyflumo.FlumoModel({second!r}, {installation!r})
        again.run_steady()
        again.close()
        """, FLUMO_STANDIN_UNSTEADY_PACE_MS="20")
    assert printed == "still running: True\n"


@pytest.mark.parametrize("ending", [
    "pass",
    "sys.exit(0)",
    "raise RuntimeError('the child fails')",
    "running.close(); held.close()",
    "del running, held; gc.collect()",
])
def test_a_forked_child_that_ends_leaves_the_parents_run_and_case_alone(pipeline_path, installation, tmp_path,
                                                                       ending):
    # A fork copies the models, with the claim of the background run on its case, the hold on the case held
    # open and the run's handle. The child's end, however it came, let both go under the parent's feet:
    # another model's run was then accepted and broke the parent's run, a new case could replace the case
    # held open, and the child printed a terminating error of a run that was not its own.
    held_path = copy_fixture_case("pipeline", tmp_path / "held.hxi")
    child = run_child(f"""
        import gc, os, sys, pyflumo
        running = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
        running.get_property("Simulation time").set_scalar(4.0)
        running.run_unsteady(True)
        held = pyflumo.FlumoModel({held_path!r}, {installation!r})
        # Waited for by its id: the simulator is a child of this process too.
        child = os.fork()
        if child == 0:
            {ending}
        else:
            os.waitpid(child, 0)
            for refused in (lambda: pyflumo.FlumoModel({pipeline_path!r}, {installation!r}).run_steady(),
                            lambda: pyflumo.create_new_flumo_case({held_path!r}, {installation!r})):
                try:
                    refused()
                except RuntimeError as error:
                    print(error)
            running.finalize_unsteady()
            print(len(running.get_time_steps()))
        """, FLUMO_STANDIN_UNSTEADY_PACE_MS="20")
    assert child.returncode == 0, child.stderr
    assert child.stdout == ("Simulation is running on this case in another model; cannot run steady-state simulation.\n"
                            f"The case {held_path} is open in another model; close it there before making a new "
                            "case over it.\n"
                            "81\n"), child.stderr
    assert "terminating error" not in child.stderr


def test_a_forked_child_cannot_run_save_or_stop_with_its_parents_model(pipeline_path, installation):
    printed = assert_child_ok(f"""
        import os, pyflumo
        model = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
        model.get_property("Simulation time").set_scalar(4.0)
        model.run_unsteady(True)
        parent = str(os.getpid())
        child = os.fork()
        if child == 0:
            for call in (model.run_steady, lambda: model.run_unsteady(True), model.save_model_input,
                         model.stop_simulation):
                try:
                    call()
                except RuntimeError as error:
                    print(str(error).replace(str(os.getpid()), "<child>").replace(parent, "<parent>"))
        else:
            os.waitpid(child, 0)
            model.finalize_unsteady()
            print(len(model.get_time_steps()))
        """, FLUMO_STANDIN_UNSTEADY_PACE_MS="20")
    assert printed == "".join(
        f"Process <child> is a fork of process <parent>, which opened this model's case: cannot {what} with the "
        "copy of the model that the fork made. Open the case in a model of process <child> instead.\n"
        for what in ("run steady-state simulation", "run transient simulation", "save model input",
                     "stop the simulation")) + "81\n"


@pytest.mark.parametrize("call, blocked", [
    # The save waits for the case's turn, which another process holds for a second.
    ("save_model_input", True),
    # The run waits for the simulator.
    ("run_unsteady", False),
])
def test_a_fork_made_from_within_a_wait_does_not_go_on_with_the_call(pipeline_path, installation, call, blocked):
    # The alarm's handler forks while the call waits, and the child's copy of the model is edited there. The
    # child went on with the parent's call: its save wrote its own edits into the case under the parent's
    # save, and its run waited for a simulator it had not started and failed with a made-up exit code.
    # It ends with a refusal instead; the parent's call ends as it would without the fork.
    holder = ""
    if blocked:
        holder = f"""
        holder = subprocess.Popen([sys.executable, "-c", "import fcntl, sys, time; held = open(sys.argv[1]); "
                                   "fcntl.flock(held, fcntl.LOCK_EX); print(flush=True); time.sleep(1)",
                                   {pipeline_path!r}], stdout=subprocess.PIPE)
        holder.stdout.readline()
        """
    printed = assert_child_ok(f"""
        import os, signal, subprocess, sys, pyflumo
        {holder}
        model = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
        model.get_component("P main").get_property("Length").set_scalar(900.0)
        model.get_property("Simulation time").set_scalar(2.0)
        if not {blocked}:
            model.save_model_input()
        parent = str(os.getpid())
        children = []
        def handler(signum, frame):
            child = os.fork()
            if child == 0:
                model.get_component("P main").get_property("Length").set_scalar(1.0)
            else:
                children.append(child)
        signal.signal(signal.SIGALRM, handler)
        signal.setitimer(signal.ITIMER_REAL, 0.3)
        try:
            model.{call}()
        except RuntimeError as error:
            print(str(error).replace(str(os.getpid()), "<child>").replace(parent, "<parent>"), flush=True)
        if str(os.getpid()) != parent:
            os._exit(0)
        os.waitpid(children[0], 0)
        print(model.get_component("P main").get_property("Length").get_scalar_float(), model.is_modified())
        model.close()
        reopened = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
        print(reopened.get_component("P main").get_property("Length").get_scalar_float())
        reopened.close()
        """, FLUMO_STANDIN_UNSTEADY_PACE_MS="20")
    assert printed == ("Process <child> is a fork that process <parent> made from within a wait of one of its "
                       "calls: the call goes on in process <parent> alone.\n"
                       "900.0 False\n"
                       "900.0\n")


def test_a_signal_handler_cannot_save_or_run_while_the_models_own_run_goes_on(pipeline_path, installation):
    # The alarm goes off while the run waited for works: the handler's save would delete the output the
    # simulator writes, its run would start a second simulator on the case. Both are refused, and the run
    # ends whole.
    printed = assert_child_ok(f"""
        import signal, pyflumo
        model = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
        model.get_component("P main").get_property("Length").set_scalar(900.0)
        told = []
        def handler(signum, frame):
            for call in (model.save_model_input, model.run_steady, lambda: model.run_unsteady(True)):
                try:
                    call()
                except RuntimeError as error:
                    told.append(str(error))
        signal.signal(signal.SIGALRM, handler)
        signal.setitimer(signal.ITIMER_REAL, 0.5)
        model.run_unsteady()
        print(len(model.get_time_steps()), model.is_modified())
        print("\\n".join(told))
        model.close()
        """, FLUMO_STANDIN_UNSTEADY_PACE_MS="50")
    assert printed == ("21 False\n"
                       "A run of this model is going on; cannot save model input from within it.\n"
                       "A run of this model is going on; cannot run steady-state simulation from within it.\n"
                       "A run of this model is going on; cannot run transient simulation from within it.\n")


@contextlib.contextmanager
def turn_held_elsewhere(path):
    """Another process holds the case's turn, as the save of another model does while it writes, until it is
    killed (by the test, or when the block ends); yields that process."""
    holder = subprocess.Popen([sys.executable, "-c", textwrap.dedent("""
        import fcntl, sys, time
        held = open(sys.argv[1])
        fcntl.flock(held, fcntl.LOCK_EX)
        print("held", flush=True)
        time.sleep(60)
        """), path], stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline() == "held\n"
        yield holder
    finally:
        holder.kill()
        holder.wait()


def test_a_save_waiting_for_the_turn_of_another_save_ends_at_an_interrupt(pipeline_path, installation):
    # Another process holds the case's turn, as the save of another model does while it writes, until it
    # is killed; an interrupt after one second ends the wait, and the model saves once the turn is free.
    with turn_held_elsewhere(pipeline_path) as holder:
        printed = assert_child_ok(f"""
            import os, signal, time, pyflumo
            model = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
            model.get_component("P main").get_property("Length").set_scalar(900.0)
            def interrupt(signum, frame):
                raise KeyboardInterrupt
            signal.signal(signal.SIGALRM, interrupt)
            signal.setitimer(signal.ITIMER_REAL, 1.0)
            started = time.monotonic()
            try:
                model.save_model_input()
            except KeyboardInterrupt:
                print("interrupted")
            print("before the other save ended:", time.monotonic() - started < 30)
            print("still to save:", model.is_modified())
            os.kill({holder.pid}, signal.SIGKILL)
            model.save_model_input()
            print("saved:", not model.is_modified())
            model.close()
            """)
        assert printed == "interrupted\nbefore the other save ended: True\nstill to save: True\nsaved: True\n"


def test_a_signal_handler_cannot_replace_or_close_the_case_of_a_save_waiting_for_its_turn(pipeline_path, installation,
                                                                                          tmp_path):
    # The alarm goes off while the save waits for the turn that another process holds. Opening another case
    # there made the save write that case instead, and report success with the edit lost; both calls are
    # refused, and the save writes the edit once the other process lets the turn go.
    other = copy_fixture_case("pipeline", tmp_path / "other.hxi")
    with turn_held_elsewhere(pipeline_path) as holder:
        printed = assert_child_ok(f"""
            import os, signal, pyflumo
            model = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
            model.get_component("P main").get_property("Length").set_scalar(900.0)
            def handler(signum, frame):
                for call in (lambda: model.initialize({other!r}, False), model.close):
                    try:
                        call()
                    except RuntimeError as error:
                        print(error)
                os.kill({holder.pid}, signal.SIGKILL)
            signal.signal(signal.SIGALRM, handler)
            signal.setitimer(signal.ITIMER_REAL, 0.5)
            model.save_model_input()
            model.close()
            print(pyflumo.FlumoModel({pipeline_path!r}, {installation!r}).get_component("P main")
                  .get_property("Length").get_scalar_float())
            """)
        assert printed == ("A save of this model is going on; cannot open a case from within it.\n"
                           "A save of this model is going on; cannot close the case from within it.\n"
                           "900.0\n")


def test_series_and_extremes_stay_readable_after_reloads_and_close(pipeline_path, installation):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        model = pyflumo.FlumoModel({pipeline_path!r}, {installation!r})
        head = model.get_component("S upstream").get_property("Head 1")
        along = model.get_component("P main").get_property("Head")
        model.run_unsteady()
        before = head.get_series(), along.get_series_pipe()
        model.reload_output()
        model.reload_input()
        print(head.get_series() == before[0], along.get_series_pipe() == before[1])
        model.close()
        gc.collect()
        for read in [head.get_series, head.get_extr_min, head.get_extr_tmax, along.get_series_pipe,
                     lambda: along.get_series(3), lambda: along.get_extr_max(3)]:
            try:
                value = read()
            except (RuntimeError, ValueError, IndexError) as error:
                print(type(error).__name__, error)
            else:
                print("read", type(value).__name__)
        """)
    assert printed.startswith("True True\n")
