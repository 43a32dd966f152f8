"""FlumoSignalLine: signal lines a script makes itself and their ends."""
import pyflumo


def test_a_line_without_components():
    line = pyflumo.FlumoSignalLine()
    assert isinstance(line, pyflumo.FlumoItem)
    assert line.get_input_component() is None
    assert line.get_output_component() is None
    assert line.get_signal_line_type() == ""
    assert repr(line) == f"<FlumoSignalLine '{line.get_complete_name_spec()}'>"
