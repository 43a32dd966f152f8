"""FlumoSignalLine: signal lines a script makes itself and their ends."""
import pyflumo
from conftest import registered


def test_a_line_without_components():
    line = pyflumo.FlumoSignalLine()
    assert isinstance(line, pyflumo.FlumoItem)
    assert line.get_input_component() is None
    assert line.get_output_component() is None
    assert line.get_signal_line_type() == ""
    assert repr(line) == f"<FlumoSignalLine '{line.get_complete_name_spec()}'>"


def test_ends_of_a_line_of_the_model(every_type):
    line = every_type.get_signal_line("Signal Head")
    assert repr(line) == "<FlumoSignalLine 'Signal Head'>"
    assert line.get_signal_line_type() == "analog"
    assert line.get_output_component() is every_type.get_component("SEN S1")
    assert line.get_input_component() is every_type.get_component("PID PID1")
    assert line.get_key_as_string() == "S0000051"


def test_members_in_registration_order():
    assert registered(pyflumo.FlumoSignalLine) == [
        "__init__", "get_signal_line_type", "get_input_component", "get_output_component", "__repr__"]
