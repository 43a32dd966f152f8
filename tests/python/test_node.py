"""FlumoNode: nodes a script makes itself and their representation."""
import pytest

import pyflumo
from conftest import assert_child_ok, registered


def test_a_node_of_no_type():
    node = pyflumo.FlumoNode()
    assert isinstance(node, pyflumo.FlumoItem)
    assert node.get_connected_components() == []
    assert not node.is_connected()
    assert repr(node) == f"<FlumoNode '{node.get_complete_name_spec()}'>"
    with pytest.raises(RuntimeError):
        node.get_core_quants()
    assert ":return: true if the node is connected to at least one component or when it is disused\n" in (
        pyflumo.FlumoNode.is_connected.__doc__)
    assert "General node class for all FLUMO nodes." in pyflumo.FlumoNode.__init__.__doc__


def test_a_disused_node_counts_as_connected():
    node = pyflumo.FlumoNode()
    node.set_disused(True)
    assert node.is_connected()


def test_connected_components_are_the_models_own(every_type):
    node = every_type.get_node("N J2")
    assert node.get_core_quants() == "QH" and node.is_connected()
    components = node.get_connected_components()
    assert [repr(c) for c in components][:2] == ["<FlumoComponent 'P P1'>", "<FlumoComponent 'V V1'>"]
    assert components[0] is every_type.get_component("P P1")
    components[1].set_comment("changed through the node")
    assert every_type.get_component("V V1").get_comment() == "changed through the node"


def test_connected_components_outlive_the_node_and_the_model(every_type_path, installation):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        model = pyflumo.FlumoModel({every_type_path!r}, {installation!r})
        node = model.get_node("N J2")
        components = node.get_connected_components()
        del node, model
        gc.collect()
        print(components[0], components[0].get_connected_node(2))
        """)
    assert printed == "<FlumoComponent 'P P1'> <FlumoNode 'N J2'>\n"


def test_members_in_registration_order():
    assert registered(pyflumo.FlumoNode) == [
        "__init__", "get_core_quants", "get_connected_components", "is_connected", "__repr__"]
