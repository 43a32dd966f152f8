"""FlumoNode: nodes a script makes itself and their representation."""
import pytest

import pyflumo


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
