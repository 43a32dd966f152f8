"""FlumoComponent: components come from a model; their connections, points, channels and representation."""
import pytest

import pyflumo
from conftest import assert_child_ok, registered


def test_scripts_cannot_make_a_component():
    with pytest.raises(RuntimeError) as error:
        pyflumo.FlumoComponent()
    assert str(error.value) == "Invalid call to default constructor of flumo_component"
    assert "General component class for all FLUMO components." in pyflumo.FlumoComponent.__init__.__doc__
    assert issubclass(pyflumo.FlumoComponent, pyflumo.FlumoItem)


def test_a_pipe_and_its_nodes(every_type):
    pipe = every_type.get_component("P P1")
    assert repr(pipe) == "<FlumoComponent 'P P1'>"
    assert (pipe.get_physcomp_type(), pipe.is_pipe(), pipe.get_number_of_connnect_points()) == ("PIPE", True, 2)
    first = pipe.get_connected_node(connection_point=1)
    assert isinstance(first, pyflumo.FlumoNode) and repr(first) == "<FlumoNode 'N J1'>"
    assert first is every_type.get_node("N J1")
    assert sorted(map(repr, pipe.get_connected_nodes())) == ["<FlumoNode 'N J1'>", "<FlumoNode 'N J2'>"]
    assert pipe.is_node_connected(connection_point=2) and pipe.has_valid_connections()
    assert pipe.get_unconnected_connection_points() == []
    assert pipe.get_connect_point(node=every_type.get_node("N J2")) == 2
    assert pipe.get_num_elements() > 0 and pipe.get_position() == [50.0, 0.0]


def test_a_component_with_an_open_point(every_type):
    tee = every_type.get_component("T TE1")
    assert tee.get_unconnected_connection_points() == [2]
    assert not tee.has_valid_connections()
    assert every_type.validate_connectivity()["T TE1"] == [2]


@pytest.mark.parametrize("call, error_type, message", [
    (lambda m: m.get_component("P P1").get_connected_node(3), ValueError,
     "Connect point number greater then number of connection points of component P P1"),
    (lambda m: m.get_component("PID PID1").get_connected_sigline(5, True), ValueError,
     "No signal lines connected to this connection point"),
    (lambda m: m.get_component("P P1").get_connect_point(m.get_node("N J6")), RuntimeError,
     "N J6 not connected to component P P1"),
    (lambda m: m.get_component("V V1").set_material_name("Steel"), RuntimeError, "V V1 is not a pipe"),
])
def test_connection_errors(every_type, call, error_type, message):
    with pytest.raises(error_type) as error:
        call(every_type)
    assert str(error.value) == message


def test_signal_lines_at_a_channel(every_type):
    pid = every_type.get_component("PID PID1")
    head = every_type.get_signal_line("Signal Head")
    assert pid.get_connected_sigline(connection_point=1, is_input=True) == [head]
    assert pid.get_connected_sigline(1, True)[0] is head
    assert pid.get_connect_point(head) == 1


def test_overrides_of_the_item_members_run(every_type):
    pipe = every_type.get_component("P P1")
    pipe.set_material_name("Copper")  # the pipe's own member, not the item's refusal
    assert pipe.get_material_name() == "Copper"
    pipe.set_modified(False)
    pipe.set_position(position=[5.0, 6.0])
    pipe.set_angle(angle=45)
    assert pipe.get_position() == [5.0, 6.0] and pipe.is_modified()
    assert "positive counter-clockwise" in pyflumo.FlumoComponent.set_angle.__doc__
    assert "top-left corner" in pyflumo.FlumoComponent.get_position.__doc__


def test_component_keeps_its_model_alive(every_type_path, installation):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        pipe = pyflumo.FlumoModel({every_type_path!r}, {installation!r}).get_component("P P1")
        gc.collect()
        print(sorted(map(repr, pipe.get_connected_nodes())), pipe.get_property("Length").get_scalar_float())
        """)
    assert printed == "[\"<FlumoNode 'N J1'>\", \"<FlumoNode 'N J2'>\"] 100.0\n"


def test_members_in_registration_order():
    assert registered(pyflumo.FlumoComponent) == [
        "__init__", "get_connected_node", "get_connected_nodes", "get_connected_sigline", "get_physcomp_type",
        "get_num_elements", "get_position", "set_position", "set_angle", "is_pipe", "get_number_of_connnect_points",
        "is_node_connected", "has_valid_connections", "get_unconnected_connection_points", "get_connect_point",
        "__repr__"]
