"""FlumoComponent: components come from a model; their connections, points and representation."""
import pytest

import pyflumo


def test_scripts_cannot_make_a_component():
    with pytest.raises(RuntimeError) as error:
        pyflumo.FlumoComponent()
    assert str(error.value) == "Invalid call to default constructor of flumo_component"
    assert "General component class for all FLUMO components." in pyflumo.FlumoComponent.__init__.__doc__
    assert issubclass(pyflumo.FlumoComponent, pyflumo.FlumoItem)
